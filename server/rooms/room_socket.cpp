/*
 * Runs one session object per WebSocket connection between a client's socket and the room service.
 * After the upgrade a session opens a connection with the service, then loops over reads: each
 * message must pass the size, frame type, byte budget and hello checks before it goes to the
 * service. Replies come from worker threads, are posted to the stream's executor, and leave one
 * write at a time, with waiting messages gathered into batches. There are no locks, so the
 * session's state relies on that executor running its handlers one after another. The ways a
 * connection ends meet in finish(), where the first cause wins.
 */
#include "server/rooms/room_socket.h"

#include <chrono>
#include <deque>
#include <optional>

#include "platform/engine/log.h"
#include "platform/net/net_messages.h"

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// Pending reads, writes and timer waits hold a shared pointer to the session, and it lives as long
// as one of them is outstanding. The room service holds weak pointers, so its callbacks do not
// prolong that life.
template <class Stream>
class RoomSession : public std::enable_shared_from_this<RoomSession<Stream>> {
public:
    RoomSession(RoomService& rooms, const RoomSocketDef& def, LabelledCounter& disconnects,
                Stream stream, std::string peer, ConnectionLimits::Place place)
        : rooms_(rooms), def_(def), disconnects_(disconnects), ws_(std::move(stream)),
          peer_(std::move(peer)), place_(std::move(place)), timer_(ws_.get_executor()),
          budget_(static_cast<double>(2 * def.bytesPerSecond)),
          budgetAt_(std::chrono::steady_clock::now()) {}

    void start(UpgradeRequest request) {
        // Small messages at once: waiting to fill a packet costs a round trip.
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().set_option(asio::ip::tcp::no_delay(true), ignored);
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        // Keep-alive pings go out once half of this time passes in silence, so with 20 seconds a
        // quiet client is pinged after about 10 and dropped at 20 if nothing comes back.
        timeouts.idle_timeout = std::chrono::seconds(def_.idleSeconds);
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.read_message_max(def_.maxMessageBytes);
        ws_.binary(true);
        ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
            res.set(beast::http::field::server, "arena-server");
        }));
        // Pings and pongs spend the budget as any frame: a flood of them is cut as any other.
        ws_.control_callback([this](websocket::frame_type, beast::string_view payload) {
            // The payload alone would make an empty ping free, so the frame's own bytes are added:
            // an empty ping costs 6. Once the session has finished, further control frames must
            // not cut it again.
            if (!finished_ && !spend(payload.size() + kControlFrameHeader)) {
                cut("too_fast", "more than " + std::to_string(def_.bytesPerSecond) +
                                    " bytes a second (control frames)");
            }
        });
        request_ = std::move(request);
        ws_.async_accept(request_, [self = this->shared_from_this()](beast::error_code ec) {
            // On a failed handshake the service was never told of the client, so there is nothing
            // to close or count; the session goes with this handler, its last holder.
            if (!ec) {
                self->opened();
            }
        });
    }

private:
    void opened() {
        // The room service keeps these beyond the listener's life: they hold nothing of its
        // executor, only the session, which they find gone once it is.
        std::weak_ptr<RoomSession> weak = this->shared_from_this();
        id_ = rooms_.open(
            [weak](std::vector<std::uint8_t> bytes) {
                // This runs on a worker thread, so it touches no session state itself. Posting
                // moves the bytes to the stream's executor, where the reads, writes and timer
                // handlers run too.
                if (auto self = weak.lock()) {
                    asio::post(self->ws_.get_executor(), [self, b = std::move(bytes)]() mutable {
                        self->queue(std::move(b));
                    });
                }
            },
            [weak] {
                if (auto self = weak.lock()) {
                    // Posted the same way as the messages, so that a "disconnected" sent just
                    // before is queued by the time the flag is set.
                    asio::post(self->ws_.get_executor(), [self] {
                        self->closeAfterWrites = true;
                        self->maybeClose();
                    });
                }
            },
            peer_);
        // Silence is counted from the opening until a first message arrives.
        lastHeard_ = std::chrono::steady_clock::now();
        if (def_.greetSeconds > 0) {
            wait(std::chrono::seconds(def_.greetSeconds));
        } else {
            // Without a greeting limit the hello check is skipped as well: the first message is
            // passed on whatever its kind.
            greeted_ = true;
            watchIdle();
        }
        read();
    }

    void wait(std::chrono::steady_clock::duration d) {
        // Setting a new expiry cancels the wait before it, whose handler then gets an error and
        // does nothing. That is how the idle watch replaces the greeting limit on the one timer.
        timer_.expires_after(d);
        timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            // A wait that had already expired when finish() cancelled the timer still arrives
            // without an error, hence the second check.
            if (!ec && !self->finished_) {
                self->onTimer();
            }
        });
    }

    void onTimer() {
        if (!greeted_) {
            return cut("no_hello", "no hello within " + std::to_string(def_.greetSeconds) + " s");
        }
        // With no idle limit, the greeting timer is not replaced after the hello and still fires
        // once; it ends here.
        if (def_.idleOutsideRoomSeconds <= 0) {
            return;
        }
        const auto idle = std::chrono::steady_clock::now() - lastHeard_;
        // Players in a room may stay silent as long as they answer pings. The service is asked
        // about the room only once the silence is long enough.
        if (idle >= std::chrono::seconds(def_.idleOutsideRoomSeconds) && !rooms_.inRoom(id_)) {
            engine::logInfo("rooms: " + peer_ + " closed: outside a room and silent for " +
                            std::to_string(def_.idleOutsideRoomSeconds) + " s");
            queue(net::wire::encode(
                net::wire::Disconnected{net::DisconnectCause::DisconnectByServer}));
            // The message just queued is usually still being written, in which case maybeClose()
            // does nothing yet and the write's completion calls it again.
            closeAfterWrites = true;
            maybeClose();
            return;
        }
        watchIdle();
    }

    // Looks at the connection's silence a few times in each idle time.
    void watchIdle() {
        if (def_.idleOutsideRoomSeconds > 0) {
            // A quarter of the idle time, in milliseconds: 300 seconds gives a look every 75, so a
            // silent client outside a room is closed after 300 to 375 seconds.
            wait(std::chrono::milliseconds(def_.idleOutsideRoomSeconds * 250));
        }
    }

    // The first message must be the hello (alone, or first in a batch).
    static bool isHello(const std::vector<std::uint8_t>& bytes) {
        using net::wire::Kind;
        if (bytes.empty()) {
            return false;
        }
        if (bytes[0] == static_cast<std::uint8_t>(Kind::Hello)) {
            return true;
        }
        if (bytes[0] != static_cast<std::uint8_t>(Kind::Batch)) {
            return false;
        }
        // The first byte tells the kind, so a plain hello is recognised without decoding; a batch
        // has to be decoded to reach its first item.
        const std::optional<net::wire::Message> m = net::wire::decode(bytes);
        if (!m) {
            return false;
        }
        const auto& items = std::get<net::wire::Batch>(*m).items;
        return !items.empty() && !items.front().empty() &&
               items.front()[0] == static_cast<std::uint8_t>(Kind::Hello);
    }

    void read() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](
                                    beast::error_code ec, std::size_t n) { self->onRead(ec, n); });
    }

    void onRead(beast::error_code ec, std::size_t n) {
        if (ec) {
            if (ec == websocket::error::message_too_big) {
                engine::logWarning("rooms: " + peer_ + " sent a message over " +
                                   std::to_string(def_.maxMessageBytes) + " bytes");
            }
            // When the session itself shut the socket, the pending read also ends here with an
            // error, but finish() has already recorded the real cause and ignores this one.
            finish(ec == websocket::error::message_too_big ? "message_too_big"
                   : ec == websocket::error::closed        ? "client_left"
                   : ec == beast::error::timeout           ? "idle"
                                                           : "link_lost");
            return;
        }
        if (ws_.got_text()) {
            return refuse("text_frame", "a text frame");
        }
        if (!spend(n)) {
            return refuse("too_fast",
                          "more than " + std::to_string(def_.bytesPerSecond) + " bytes a second");
        }
        const auto data = buffer_.data();
        std::vector<std::uint8_t> bytes(asio::buffer_size(data));
        asio::buffer_copy(asio::buffer(bytes), data);
        // The next read appends to this buffer, so it must be emptied or the following message
        // would start with this one's bytes.
        buffer_.consume(buffer_.size());
        if (!greeted_) {
            if (!isHello(bytes)) {
                return refuse("no_hello", "its first message was not a hello");
            }
            greeted_ = true;
            watchIdle();
        }
        // Data messages move this time on; pongs do not, or the keep-alive pings would keep an
        // idle client from ever being noticed.
        lastHeard_ = std::chrono::steady_clock::now();
        rooms_.receive(id_, std::move(bytes));
        // The next read starts after the message is handed over, which keeps one read outstanding
        // and the messages in order.
        read();
    }

    bool spend(std::size_t n) {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - budgetAt_).count();
        budgetAt_ = now;
        const auto rate = static_cast<double>(def_.bytesPerSecond);
        // The budget refills with time up to two seconds' worth. At 131072 bytes a second it holds
        // at most 262144: a 65536 byte message leaves 196608, and half a second later it is full
        // again. Spending exactly down to zero still passes.
        budget_ = std::min(2 * rate, budget_ + seconds * rate);
        budget_ -= static_cast<double>(n);
        return budget_ >= 0;
    }

    void refuse(const char* cause, const std::string& why) {
        engine::logWarning("rooms: " + peer_ + " closed: " + why);
        // Finishing first fixes the cause and lets the service release the client without waiting
        // for the closing handshake.
        finish(cause);
        ws_.async_close(websocket::close_code::policy_error,
                        [self = this->shared_from_this()](beast::error_code) {});
    }

    // Over a limit while a read or a write may be on its way: the socket closes under them
    // (they end with an error), since a closing handshake may not start beside a write.
    void cut(const char* cause, const std::string& why) {
        engine::logWarning("rooms: " + peer_ + " closed: " + why);
        finish(cause);
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(asio::socket_base::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    // The link went, for that cause (counted once): the room service lets the client go.
    void finish(const char* cause) {
        // Several handlers may report the end of the same link; the flag keeps the count and the
        // service's closed() to one each.
        if (!finished_) {
            finished_ = true;
            disconnects_.add(cause);
            timer_.cancel();
            // Zero until the service has opened the connection.
            if (id_) {
                rooms_.closed(id_);
            }
        }
    }

    // What the service sends goes out one WebSocket message at a time; what piles up while
    // one is on its way goes as one batch after it, so a busy connection costs fewer writes.
    void queue(std::vector<std::uint8_t> bytes) {
        if (finished_ || bytes.empty()) {
            return;
        }
        queuedBytes_ += bytes.size();
        if (queuedBytes_ > def_.maxQueuedBytes) {
            return refuse("slow_reader", "it reads too slowly (" + std::to_string(queuedBytes_) +
                                             " bytes waiting)");
        }
        if (!writing_ && outgoing_.empty()) {
            // Nothing waits: it goes as it came.
            writing_ = true;
            current_ = std::move(bytes);
            queuedBytes_ -= std::min(queuedBytes_, current_.size());
            startWrite();
            return;
        }
        // A batch is taken apart so that its items can be regrouped with the others waiting,
        // rather than ending up as a batch inside a batch.
        if (bytes[0] == static_cast<std::uint8_t>(net::wire::Kind::Batch)) {
            if (std::optional<net::wire::Message> m = net::wire::decode(bytes)) {
                for (auto& item : std::get<net::wire::Batch>(*m).items) {
                    outgoing_.push_back(std::move(item));
                }
            }
        } else {
            outgoing_.push_back(std::move(bytes));
        }
        write();
    }

    void write() {
        if (writing_ || outgoing_.empty()) {
            return;
        }
        std::vector<std::vector<std::uint8_t>> items;
        std::size_t size = 3;
        // The size counts 3 bytes for the batch and 4 beside each item: items of 10 and 20 bytes
        // make 3 + 14 + 24 = 41. The first item is taken whatever its size, so a long one cannot
        // block the queue; what does not fit waits for the next write.
        while (
            !outgoing_.empty() && items.size() < net::wire::kMaxBatchItems &&
            (items.empty() || size + outgoing_.front().size() + 4 <= net::wire::kMaxMessageBytes)) {
            size += outgoing_.front().size() + 4;
            items.push_back(std::move(outgoing_.front()));
            outgoing_.pop_front();
        }
        writing_ = true;
        current_ = net::wire::encodeBatch(items);
        queuedBytes_ -= std::min(queuedBytes_, size - 3 - 4 * items.size());
        startWrite();
    }

    void startWrite() {
        // The write refers to current_ without copying it, so current_ must stay untouched until
        // the handler runs; writing_ guards that.
        ws_.async_write(asio::buffer(current_),
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                            self->writing_ = false;
                            if (ec) {
                                self->finish("link_lost");
                                return;
                            }
                            // What is waiting goes first: write() sets writing_ again if it finds
                            // something, and maybeClose() then holds back until that is out too.
                            self->write();
                            self->maybeClose();
                        });
    }

    // The service closed the connection: what it sent last (its "disconnected") goes first.
    void maybeClose() {
        if (!closeAfterWrites || writing_ || !outgoing_.empty() || closing_) {
            return;
        }
        // Keeps a later call from starting a second closing handshake.
        closing_ = true;
        finish("by_server");
        ws_.async_close(websocket::close_code::normal,
                        [self = this->shared_from_this()](beast::error_code) {});
    }

    // A client's control frame: two bytes of header and four of mask around the payload.
    static constexpr std::size_t kControlFrameHeader = 6;

    RoomService& rooms_;
    RoomSocketDef def_;
    LabelledCounter& disconnects_;
    websocket::stream<Stream> ws_;
    std::string peer_;
    // Not read here, just held for as long as the session lives.
    ConnectionLimits::Place place_;
    // Built from the stream's executor, so it has to be declared after ws_.
    asio::steady_timer timer_;
    bool greeted_ = false;
    std::chrono::steady_clock::time_point lastHeard_;
    UpgradeRequest request_;
    beast::flat_buffer buffer_;
    std::deque<std::vector<std::uint8_t>> outgoing_; // single messages, in order
    std::vector<std::uint8_t> current_;              // the one being written
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool finished_ = false;
    bool closing_ = false;
    bool closeAfterWrites = false;
    int id_ = 0;
    // Bytes the client may still send now; a message over the budget takes it below zero.
    double budget_;
    std::chrono::steady_clock::time_point budgetAt_;
};

} // namespace

RoomSockets::RoomSockets(RoomService& rooms, RoomSocketDef def) : rooms_(rooms), def_(def) {}

void RoomSockets::accept(PlainStream stream, UpgradeRequest request, std::string peer,
                         ConnectionLimits::Place place) {
    // start() takes a shared pointer to the session, so it cannot be called from the constructor.
    // The temporary pointer made here goes at the end of the statement, and the pending handshake
    // keeps the session from then on.
    std::make_shared<RoomSession<PlainStream>>(rooms_, def_, disconnects_, std::move(stream),
                                               std::move(peer), std::move(place))
        ->start(std::move(request));
}

void RoomSockets::accept(TlsStream stream, UpgradeRequest request, std::string peer,
                         ConnectionLimits::Place place) {
    std::make_shared<RoomSession<TlsStream>>(rooms_, def_, disconnects_, std::move(stream),
                                             std::move(peer), std::move(place))
        ->start(std::move(request));
}

} // namespace server
