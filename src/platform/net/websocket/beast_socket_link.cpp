// The desktop and headless link to a room server: a Boost.Beast WebSocket client. Every
// socket of the process is served by one network thread; the frame thread only queues what it
// sends and takes what has arrived, each under a short lock, so a frame never waits on the
// network. (This is the one platform file that includes Asio and Beast: they cost seconds to
// compile.)
#include <utility> // before Asio: GCC 12 in C++20 mode needs it for Asio's awaitable support

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/engine/log.h"
#include "platform/net/net_messages.h"
#include "platform/net/socket_link.h"

namespace net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

constexpr auto kConnectTimeout = std::chrono::seconds(10);
constexpr auto kPingPeriod = std::chrono::seconds(2);

// The process's network thread, started with its first link.
class NetworkThread {
public:
    static NetworkThread& get() {
        static NetworkThread thread;
        return thread;
    }
    asio::io_context& io() { return io_; }

private:
    NetworkThread() : guard_(asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}
    ~NetworkThread() {
        guard_.reset();
        io_.stop();
        thread_.join();
    }
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    std::thread thread_;
};

// What the network thread and the frame thread share.
struct Mailbox {
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> arrived;
    bool opened = false;
    bool closed = false;    // the socket is done (reported once by take)
    bool reported = false;  // the closure was taken
    bool abandoned = false; // closed from this side: nothing more is kept
    DisconnectCause cause = DisconnectCause::None;
    std::atomic<int> roundTripMs{0};

    void finish(DisconnectCause why) {
        std::lock_guard lock(mutex);
        if (!closed) {
            closed = true;
            cause = why;
        }
    }
};

DisconnectCause causeOf(const beast::error_code& ec, bool opened) {
    if (!opened) {
        return DisconnectCause::ExceptionOnConnect;
    }
    if (ec == beast::error::timeout) {
        return DisconnectCause::ServerTimeout;
    }
    return DisconnectCause::DisconnectByServer;
}

class SessionBase {
public:
    virtual ~SessionBase() = default;
    virtual void send(std::vector<std::uint8_t> bytes) = 0;
    virtual void close() = 0;
};

// One WebSocket over a plain or a TLS stream. It lives as long as an operation of it is on
// its way (each holds it), so the link may go at any time.
template <class Ws>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Ws>> {
public:
    static constexpr bool kTls = !std::is_same_v<Ws, websocket::stream<beast::tcp_stream>>;

    template <class... Args>
    Session(SocketAddress address, std::shared_ptr<Mailbox> mailbox, Args&&... args)
        : address_(std::move(address)), mailbox_(std::move(mailbox)),
          strand_(asio::make_strand(NetworkThread::get().io())), resolver_(strand_),
          ws_(strand_, std::forward<Args>(args)...), pinger_(strand_) {}

    void start() {
        asio::dispatch(strand_, [self = this->shared_from_this()] { self->resolve(); });
    }

    void send(std::vector<std::uint8_t> bytes) override {
        asio::post(strand_, [self = this->shared_from_this(), b = std::move(bytes)]() mutable {
            if (self->done_) {
                return;
            }
            self->outgoing_.push_back(std::move(b));
            if (self->open_) {
                self->write();
            }
        });
    }

    void close() override {
        asio::post(strand_, [self = this->shared_from_this()] { self->shutDown(); });
    }

private:
    void resolve() {
        resolver_.async_resolve(
            address_.host, address_.port,
            [self = this->shared_from_this()](beast::error_code ec, tcp::resolver::results_type r) {
                if (ec) {
                    return self->fail(ec, "resolve");
                }
                self->connect(r);
            });
    }

    void connect(const tcp::resolver::results_type& results) {
        beast::get_lowest_layer(ws_).expires_after(kConnectTimeout);
        beast::get_lowest_layer(ws_).async_connect(
            results, [self = this->shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
                if (ec) {
                    return self->fail(ec, "connect");
                }
                // Small messages at once: waiting to fill a packet costs a round trip.
                beast::error_code ignored;
                beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true),
                                                                       ignored);
                if constexpr (kTls) {
                    self->secure();
                } else {
                    self->upgrade();
                }
            });
    }

    void secure() {
        if constexpr (kTls) {
            auto& tls = ws_.next_layer();
            // The server's name, for the certificate check and for servers that host several.
            if (!SSL_set_tlsext_host_name(tls.native_handle(), address_.host.c_str())) {
                return fail(beast::error_code(static_cast<int>(::ERR_get_error()),
                                              asio::error::get_ssl_category()),
                            "TLS name");
            }
            tls.set_verify_mode(ssl::verify_peer);
            tls.set_verify_callback(ssl::host_name_verification(address_.host));
            tls.async_handshake(ssl::stream_base::client,
                                [self = this->shared_from_this()](beast::error_code ec) {
                                    if (ec) {
                                        return self->fail(ec, "TLS handshake");
                                    }
                                    self->upgrade();
                                });
        }
    }

    void upgrade() {
        beast::get_lowest_layer(ws_).expires_never();
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
        timeouts.handshake_timeout = kConnectTimeout; // the opening and the closing handshake
        timeouts.idle_timeout = std::chrono::seconds(10);
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.binary(true);
        ws_.read_message_max(wire::kMaxMessageBytes);
        ws_.control_callback(
            [self = this->weak_from_this()](websocket::frame_type kind, beast::string_view) {
                if (auto s = self.lock(); s && kind == websocket::frame_type::pong && s->pinged_) {
                    s->pinged_ = false;
                    const auto rtt = std::chrono::steady_clock::now() - s->pingAt_;
                    s->mailbox_->roundTripMs = static_cast<int>(std::max<long long>(
                        1, std::chrono::duration_cast<std::chrono::milliseconds>(rtt).count()));
                }
            });
        ws_.async_handshake(address_.host + ":" + address_.port, address_.path,
                            [self = this->shared_from_this()](beast::error_code ec) {
                                if (ec) {
                                    return self->fail(ec, "WebSocket handshake");
                                }
                                self->opened();
                            });
    }

    void opened() {
        open_ = true;
        {
            std::lock_guard lock(mailbox_->mutex);
            mailbox_->opened = true;
        }
        read();
        if (!outgoing_.empty()) {
            write();
        }
        ping();
    }

    void read() {
        ws_.async_read(buffer_,
                       [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                           if (ec) {
                               return self->fail(ec, "read");
                           }
                           const auto data = self->buffer_.data();
                           std::vector<std::uint8_t> bytes(asio::buffer_size(data));
                           asio::buffer_copy(asio::buffer(bytes), data);
                           self->buffer_.consume(self->buffer_.size());
                           {
                               std::lock_guard lock(self->mailbox_->mutex);
                               if (!self->mailbox_->abandoned) {
                                   self->mailbox_->arrived.push_back(std::move(bytes));
                               }
                           }
                           self->read();
                       });
    }

    // One write at a time; while closing, what was queued before the close still goes.
    void write() {
        if (writing_ || outgoing_.empty() || (done_ && !closing_)) {
            return;
        }
        writing_ = true;
        ws_.async_write(asio::buffer(outgoing_.front()),
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                            self->writing_ = false;
                            if (ec && !self->closing_) {
                                return self->fail(ec, "write");
                            }
                            if (ec) {
                                self->outgoing_.clear();
                            } else {
                                self->outgoing_.pop_front();
                            }
                            if (self->closing_) {
                                return self->closeAfterWrites();
                            }
                            self->write();
                        });
    }

    // The round trip, measured with a WebSocket ping at once and then every two seconds.
    void ping(bool first = true) {
        pinger_.expires_after(first ? std::chrono::seconds(0) : kPingPeriod);
        pinger_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (ec || self->done_) {
                return;
            }
            if (!self->pinged_) {
                self->pinged_ = true;
                self->pingAt_ = std::chrono::steady_clock::now();
                self->pingWriting_ = true;
                self->ws_.async_ping({}, [self](beast::error_code) {
                    self->pingWriting_ = false;
                    if (self->closing_) {
                        self->closeAfterWrites();
                    }
                });
            }
            self->ping(false);
        });
    }

    void fail(const beast::error_code& ec, const char* what) {
        if (done_) {
            return;
        }
        done_ = true;
        pinger_.cancel();
        if (!open_) {
            engine::logWarning("net: no connection to " + address_.host + ":" + address_.port +
                               " (" + what + ": " + ec.message() + ")");
        } else if (ec != websocket::error::closed) {
            engine::logWarning("net: the connection to " + address_.host + ":" + address_.port +
                               " ended (" + what + ": " + ec.message() + ")");
        }
        mailbox_->finish(causeOf(ec, open_));
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    void shutDown() {
        if (done_) {
            return;
        }
        done_ = true;
        pinger_.cancel();
        resolver_.cancel();
        mailbox_->finish(DisconnectCause::DisconnectByClient);
        if (!open_) {
            beast::error_code ignored;
            beast::get_lowest_layer(ws_).socket().close(ignored);
            return;
        }
        closing_ = true;
        closeAfterWrites();
    }

    // The closing handshake, once the writes and a ping on their way are through (their
    // completions call back here). The stream's deadline is not touched while it reads: the
    // WebSocket's own handshake timeout bounds the close.
    void closeAfterWrites() {
        if (writing_ || pingWriting_ || closeSent_) {
            return;
        }
        if (!outgoing_.empty()) {
            return write();
        }
        closeSent_ = true;
        ws_.async_close(websocket::close_code::normal,
                        [self = this->shared_from_this()](beast::error_code) {});
    }

    SocketAddress address_;
    std::shared_ptr<Mailbox> mailbox_;
    asio::strand<asio::io_context::executor_type> strand_;
    tcp::resolver resolver_;
    Ws ws_;
    asio::steady_timer pinger_;
    beast::flat_buffer buffer_;
    std::deque<std::vector<std::uint8_t>> outgoing_;
    bool open_ = false;
    bool writing_ = false;
    bool done_ = false;
    bool pinged_ = false;
    bool pingWriting_ = false;
    bool closing_ = false; // closed from this side: the queue drains, then the handshake
    bool closeSent_ = false;
    std::chrono::steady_clock::time_point pingAt_;
};

// The certificates a wss:// link trusts: the system's, or the file ARENA_ROOM_CA_FILE names
// (a local server's own certificate).
ssl::context& tlsContext() {
    static ssl::context context = [] {
        ssl::context c(ssl::context::tls_client);
        c.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                      ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        beast::error_code ec;
        if (const char* ca = std::getenv("ARENA_ROOM_CA_FILE"); ca && *ca) {
            c.load_verify_file(ca, ec);
            if (ec) {
                engine::logError(std::string("net: the certificates in ARENA_ROOM_CA_FILE could "
                                             "not be read: ") +
                                 ec.message());
            }
        } else {
            c.set_default_verify_paths(ec);
        }
        return c;
    }();
    return context;
}

class SocketLink final : public Link {
public:
    explicit SocketLink(const SocketAddress& address) {
        if (address.secure) {
            static std::mutex tlsMutex; // the context is made once, by whichever link is first
            std::lock_guard lock(tlsMutex);
            auto s =
                std::make_shared<Session<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>>(
                    address, mailbox_, tlsContext());
            s->start();
            session_ = s;
        } else {
            auto s =
                std::make_shared<Session<websocket::stream<beast::tcp_stream>>>(address, mailbox_);
            s->start();
            session_ = s;
        }
    }
    ~SocketLink() override { close(); }

    void send(std::vector<std::uint8_t> bytes) override {
        if (session_) {
            session_->send(std::move(bytes));
        }
    }
    Arrivals take() override {
        Arrivals a;
        std::lock_guard lock(mailbox_->mutex);
        if (mailbox_->abandoned) {
            return a;
        }
        a.messages.swap(mailbox_->arrived);
        a.opened = mailbox_->opened;
        if (mailbox_->closed && !mailbox_->reported) {
            mailbox_->reported = true;
            a.closed = true;
            a.cause = mailbox_->cause;
        }
        return a;
    }
    void close() override {
        {
            std::lock_guard lock(mailbox_->mutex);
            mailbox_->abandoned = true;
            mailbox_->arrived.clear();
        }
        if (session_) {
            session_->close();
            session_.reset();
        }
    }
    int roundTripMs() const override { return mailbox_->roundTripMs; }

private:
    std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();
    std::shared_ptr<SessionBase> session_;
};

} // namespace

std::unique_ptr<Link> makeSocketLink(const SocketAddress& address) {
    return std::make_unique<SocketLink>(address);
}

} // namespace net
