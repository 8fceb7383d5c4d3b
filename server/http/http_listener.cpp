/*
 * Accepts connections on the first I/O context and deals them out in turn to all contexts, one
 * thread to each. An accepted socket is counted against the limits and becomes a Session, which
 * loops from reading a request to the router to writing the answer, until it closes or hands its
 * stream to a WebSocket acceptor. The sessions share a small state with the listener, through
 * which a drain refuses new requests and waits for those in hand. The calls go in order: open(),
 * then start(), then stopAccepting() and finishRequests() for a drain, then stop().
 */
#include "server/http/http_listener.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "platform/engine/log.h"
#include "server/http/asio.h"
#include "server/http/query.h"
#include "server/http/repeated_log.h"
#include "server/http/socket_acceptor.h"

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// Our requests are GET lines of a few hundred bytes; nothing legitimate comes near these.
constexpr std::uint32_t kHeaderLimit = 8 * 1024;
// A longer body makes the read fail with a Beast HTTP error, which onRead() answers with a 400.
constexpr std::uint64_t kBodyLimit = 1024;
// Bounds the TLS handshake, and the TLS shutdown in close() as well.
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
constexpr auto kWriteTimeout = std::chrono::seconds(10);
// After an accept error, the pause before the next accept: long enough not to spin on an error
// that lasts (no descriptors, no memory), short enough that a passing one costs no one much.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(50);

using WireRequest = bhttp::request<bhttp::string_body>;
using WireResponse = bhttp::response<bhttp::string_body>;

// The request target split into a decoded path and the raw query; false when it is not an
// origin-form target ("/path?query") or the path has a broken escape.
bool splitTarget(std::string_view target, HttpRequest& out) {
    if (target.empty() || target.front() != '/') {
        return false;
    }
    // Splits at the first "?" before decoding, so an escaped "%3F" stays part of the path.
    // "/a?x=1" gives path "/a" and query "x=1", and `out` is written only once the path has
    // decoded.
    const std::size_t q = target.find('?');
    auto path = decodeComponent(target.substr(0, q), false);
    if (!path) {
        return false;
    }
    out.path = std::move(*path);
    out.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
    out.target = std::string(target);
    return true;
}

// The answer on the wire. To a HEAD request it says the length of the body it leaves out; a
// 204 and a 304 have none.
std::shared_ptr<WireResponse> toWire(HttpResponse r, unsigned version, bool keepAlive,
                                     bool head = false) {
    auto res = std::make_shared<WireResponse>(static_cast<bhttp::status>(r.status), version);
    res->set(bhttp::field::server, "arena-server");
    const bool bodiless = r.status == 204 || r.status == 304;
    if (!bodiless) {
        res->set(bhttp::field::content_type, r.contentType);
    }
    // set() replaces a field of the same name, so a Content-Type among the headers wins over
    // r.contentType, and of two equal names the last one stays.
    for (const auto& [name, value] : r.headers) {
        res->set(name, value);
    }
    res->keep_alive(keepAlive);
    // The length is set by hand because the body stays empty here; prepare_payload() would work it
    // out from that empty body and say 0.
    if (head && !bodiless) {
        res->content_length(r.body.size());
    } else {
        if (!bodiless) {
            res->body() = std::move(r.body);
        }
        res->prepare_payload();
        if (r.status == 304) {
            res->erase(bhttp::field::content_length); // it would speak of the 200's body
        }
    }
    return res;
}

} // namespace

// What the listener's connections share with it during a drain: how many requests are being
// answered, and whether a request that comes now is refused.
struct ListenerState {
    // onRead() raises it and endRequest() lowers it, so it covers a request from before the
    // routing until its answer is written or given up.
    std::atomic<int> requestsInHand{0};
    // From finishRequests() on: a request that comes is answered 503 and its connection closed.
    std::atomic<bool> refusing{false};
};

namespace {

// True for errors in what the client sent, the header and body limits included, as they share one
// category in Beast. Timeouts and resets belong to other categories and get no answer.
bool isParseError(const beast::error_code& ec) {
    return ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
           ec != bhttp::error::end_of_stream;
}

// One connection, kept alive by the shared pointer that its pending handler holds. At most one
// operation is pending at a time, and a handler that returns without starting another lets the
// session go, which closes the stream and gives back the place.
template <class Stream> class Session : public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    template <class... Args>
    Session(Router& router, std::shared_ptr<ListenerState> state, std::string peer,
            ConnectionLimits::Place place, int idleSeconds, Args&&... args)
        : stream_(std::forward<Args>(args)...), router_(router), state_(std::move(state)),
          peer_(std::move(peer)), place_(std::move(place)), idle_(idleSeconds) {}
    // Covers a request whose write handler never ran, for example because the context was stopped;
    // without it the count would stay raised.
    ~Session() { endRequest(); }

    void run() {
        // run() is called on the acceptor's thread, while the stream may belong to another
        // context. The dispatch moves the first step to the stream's own thread, where the later
        // handlers run too.
        asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
            if constexpr (kTls) {
                beast::get_lowest_layer(self->stream_).expires_after(kHandshakeTimeout);
                self->stream_.async_handshake(ssl::stream_base::server,
                                              [self](beast::error_code ec) {
                                                  // On a failed handshake nothing new is started, so
                                                  // the session ends here without an answer.
                                                  if (!ec) {
                                                      self->readRequest();
                                                  }
                                              });
            } else {
                self->readRequest();
            }
        });
    }

private:
    void readRequest() {
        // A Beast parser reads a single message, so each request gets a fresh one. buffer_ is
        // kept, because it may already hold the first bytes of the next request.
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(kBodyLimit);
        // One deadline covers both the wait for a request and the reading of it; bytes that arrive
        // do not push it back. With 30 seconds, a request must be complete 30 seconds after the
        // last answer went out.
        beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(idle_));
        bhttp::async_read(stream_, buffer_, *parser_,
                          [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              self->onRead(ec);
                          });
    }

    void onRead(beast::error_code ec) {
        // The client closed cleanly between two requests, so there is nothing to answer.
        if (ec == bhttp::error::end_of_stream) {
            close();
            return;
        }
        if (ec) {
            if (isParseError(ec)) {
                HttpResponse bad = HttpResponse::text(400, "bad request\n");
                router_.addCommonHeaders(bad);
                // The request could not be parsed, so its version is not known and the answer goes
                // out as HTTP/1.1. The connection must close, since where the next request would
                // start is unknown too.
                send(toWire(bad, 11, false), false);
            }
            return; // timed out or reset: the connection just goes
        }
        const WireRequest& wire = parser_->get();
        HttpRequest request;
        request.method = std::string(wire.method_string());
        request.peer = peer_;
        for (const auto& field : wire) {
            request.headers.emplace_back(std::string(field.name_string()),
                                         std::string(field.value()));
        }
        HttpResponse response;
        // A bad target is only remembered here, so that it is answered below, where requests are
        // counted and a drain is seen.
        const bool target =
            splitTarget(std::string_view(wire.target().data(), wire.target().size()), request);
        if (target && beast::websocket::is_upgrade(wire)) {
            // A path without an acceptor falls through, and the upgrade request is answered like
            // an ordinary one.
            if (SocketAcceptor* acceptor = router_.socketFor(request.path, peer_)) {
                // The connection is the acceptor's from here on; this session ends.
                beast::get_lowest_layer(stream_).expires_never();
                // The place moves along with the stream, so an upgraded connection still counts
                // against the limits. Stream and parser are given away here, so nothing may use
                // them afterwards; no handler is pending, and the session is destroyed after the
                // return.
                acceptor->accept(std::move(stream_), parser_->release(), peer_, std::move(place_));
                return;
            }
        }
        inHand_ = true;
        // Count first, then look at refusing; finishRequests() does the reverse, setting refusing
        // and then reading the count. So either this request sees the refusal or the drain sees
        // the request. With the two lines swapped, a request could slip past both.
        ++state_->requestsInHand;
        const bool refusing = state_->refusing;
        if (refusing) {
            response = HttpResponse::text(503, "the server is shutting down\n");
            router_.addCommonHeaders(response);
        } else if (target) {
            response = router_.handle(request);
        } else {
            response = HttpResponse::text(400, "bad request target\n");
            router_.addCommonHeaders(response);
        }
        // wire.keep_alive() follows the client's version and Connection header; a drain overrides
        // it, so that the connection ends with the 503.
        const bool keepAlive = wire.keep_alive() && !refusing;
        send(toWire(std::move(response), wire.version(), keepAlive,
                    wire.method() == bhttp::verb::head),
             keepAlive);
    }

    // The answer in hand has gone (or will never go).
    void endRequest() {
        // The flag lets this run from both the write handler and the destructor while lowering the
        // count once.
        if (inHand_) {
            inHand_ = false;
            --state_->requestsInHand;
        }
    }

    void send(std::shared_ptr<WireResponse> res, bool keepAlive) {
        // async_write() only refers to the message, so the member must keep it alive until the
        // handler runs.
        response_ = std::move(res);
        beast::get_lowest_layer(stream_).expires_after(kWriteTimeout);
        bhttp::async_write(
            stream_, *response_,
            [self = this->shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                self->response_.reset();
                // Comes before the error check, so a failed write also leaves the count and a
                // drain does not wait for it.
                self->endRequest();
                if (ec) {
                    return;
                }
                if (keepAlive) {
                    // Reading starts only after the answer has gone, so requests sent ahead on one
                    // connection are answered one by one, in order.
                    self->readRequest();
                } else {
                    self->close();
                }
            });
    }

    void close() {
        if constexpr (kTls) {
            beast::get_lowest_layer(stream_).expires_after(kHandshakeTimeout);
            // Says goodbye at the TLS level; the captured pointer keeps the stream alive until the
            // shutdown ends or its deadline passes, and the result makes no difference.
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
        } else {
            beast::error_code ignored;
            // Only the sending side is shut here. The socket itself closes when the session is
            // destroyed, after the calling handler returns.
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
    }

    Stream stream_;
    // Held by reference, so the router must outlive the listener and its sessions.
    Router& router_;
    std::shared_ptr<ListenerState> state_;
    // Whether this session is counted in requestsInHand at the moment.
    bool inHand_ = false;
    std::string peer_;
    ConnectionLimits::Place place_;
    int idle_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::shared_ptr<WireResponse> response_;
};

} // namespace

// The order of the members matters. The acceptor and the timer are built on contexts[0], so
// contexts comes before them and is destroyed after them. Sessions left in a context go with it,
// later than `state` and `limits`, which is why they hold both through shared pointers.
struct HttpListener::Impl {
    // One I/O context per thread, each connection on one of them in turn: a connection's
    // work stays on its thread (no locks between threads, no thread woken for another's
    // socket), which with thousands of room sockets costs far less than one shared context.
    struct Context {
        asio::io_context io{1};
        // Keeps run() from returning while a context has no connection yet; without it, its thread
        // would end at once.
        asio::executor_work_guard<asio::io_context::executor_type> work{asio::make_work_guard(io)};
    };

    Router& router;
    ListenerDef def;
    std::vector<std::unique_ptr<Context>> contexts;
    // Needs no lock: start() uses it before the threads exist, and from then on only the first
    // context's thread does.
    std::size_t nextContext = 0;
    ssl::context tls{ssl::context::tls_server};
    tcp::acceptor acceptor;
    asio::steady_timer backoff;
    std::vector<std::thread> threads;
    std::atomic<bool> stopped{false};
    std::atomic<bool> accepting{true}; // until stopAccepting()
    std::shared_ptr<ListenerState> state = std::make_shared<ListenerState>();
    ConnectionLimits limits;
    // A descriptor held back for the moment the process has none left (see acceptFailed).
    int reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    RepeatedLog shedAtTotal{engine::LogLevel::Warning};
    RepeatedLog shedAtAddress{engine::LogLevel::Warning};
    RepeatedLog shedAtDescriptors{engine::LogLevel::Warning};
    RepeatedLog acceptErrors{engine::LogLevel::Error};

    // The initialisers read the member `def`, not `d`, which has been moved from by then.
    Impl(Router& r, ListenerDef d)
        : router(r), def(std::move(d)), contexts(makeContexts(def.threads)),
          acceptor(contexts[0]->io), backoff(contexts[0]->io), limits(def.limits) {}
    ~Impl() {
        if (reserve >= 0) {
            ::close(reserve);
        }
    }

    static std::vector<std::unique_ptr<Context>> makeContexts(int n) {
        if (n <= 0) {
            // hardware_concurrency() may return 0 when it cannot tell, so the floor of 1 makes
            // sure that contexts[0] exists.
            n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        }
        std::vector<std::unique_ptr<Context>> v;
        for (int i = 0; i < n; ++i) {
            // Held by pointer because an io_context cannot be moved, and the threads and sockets
            // refer to its address.
            v.push_back(std::make_unique<Context>());
        }
        return v;
    }

    void stopAll() {
        for (auto& c : contexts) {
            c->io.stop();
        }
    }

    void accept() {
        // With three contexts the sockets go to 0, 1, 2, 0 and so on. The handler still runs on
        // the acceptor's context; only the new socket belongs to the chosen one.
        asio::io_context& io = contexts[nextContext++ % contexts.size()]->io;
        acceptor.async_accept(io, [this](beast::error_code ec, tcp::socket socket) {
            // An accept may have succeeded just before the closing, so the flags are checked as
            // well as the error; such a socket is closed as it goes out of scope.
            if (ec == asio::error::operation_aborted || stopped || !accepting) {
                return;
            }
            if (ec) {
                // Does not call accept() at once: acceptFailed() does that after its pause.
                acceptFailed(ec);
                return;
            }
            admit(std::move(socket));
            accept();
        });
    }

    // A connection is counted, or shed at once when a cap is reached.
    void admit(tcp::socket socket) {
        beast::error_code peerError;
        // Fails when the client has already gone. Such connections are counted together under the
        // empty address.
        const auto remote = socket.remote_endpoint(peerError);
        const std::string peer = peerError ? std::string() : remote.address().to_string();
        ConnectionLimits::Refusal why = ConnectionLimits::Refusal::None;
        ConnectionLimits::Place place = limits.admit(peer, why);
        if (!place) {
            if (why == ConnectionLimits::Refusal::Total) {
                shedAtTotal.note("http: connections shed: " + std::to_string(limits.def().total) +
                                 " open, the most the server holds (the latest from " + peer + ")");
            } else {
                shedAtAddress.note("http: connections shed: " + peer + " has " +
                                   std::to_string(limits.def().perAddress) +
                                   " open, the most one address may hold");
            }
            shed(std::move(socket));
            return;
        }
        if (def.tls) {
            // Must be made as a shared pointer, because run() calls shared_from_this(); after this
            // statement only the session's own handlers keep it alive.
            std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
                router, state, peer, std::move(place), def.idleSeconds, std::move(socket), tls)
                ->run();
        } else {
            std::make_shared<Session<beast::tcp_stream>>(router, state, peer, std::move(place),
                                                         def.idleSeconds, std::move(socket))
                ->run();
        }
    }

    // Closes a connection the server will not hold. A plain one whose request is already here
    // is told to come back later; nothing waits on it.
    void shed(tcp::socket socket) {
        beast::error_code ec;
        // A TLS client could read an answer only after a handshake, so it is just closed.
        if (!def.tls) {
            // This runs on the accepting thread, which must not block. When no bytes have come
            // yet, the read fails at once and the 503 is skipped.
            socket.non_blocking(true, ec);
            char scratch[2048];
            socket.read_some(asio::buffer(scratch), ec); // what came, so the close is no reset
            if (!ec) {
                HttpResponse busy = HttpResponse::text(503, "server busy: try again later\n");
                busy.headers.emplace_back("Retry-After", std::to_string(def.retryAfterSeconds));
                router.addCommonHeaders(busy);
                auto wire = toWire(busy, 11, false);
                // A blocking-style call, so the local `wire` lives long enough, unlike in
                // Session::send().
                bhttp::write(socket, *wire, ec);
            }
        }
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
    }

    // Out of descriptors, the waiting connections are taken with the one kept in reserve and
    // closed; any accept error pauses the accepting a moment, so the loop never spins.
    void acceptFailed(const beast::error_code& ec) {
        const int code = ec.value();
        // EMFILE means that this process has no descriptors left, ENFILE that the whole system has
        // none. Either way the waiting connection stays in the queue, and accepting again would
        // fail again.
        if (ec.category() == asio::error::get_system_category() &&
            (code == EMFILE || code == ENFILE)) {
            int shedCount = 0;
            if (reserve >= 0) {
                ::close(reserve);
                reserve = -1;
                // The freed descriptor serves for one connection after another, as each is closed
                // before the next is taken. The loop ends when accept4() fails, for example
                // because the queue is empty.
                for (;;) {
                    const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr,
                                             SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (fd < 0) {
                        break;
                    }
                    ::close(fd);
                    ++shedCount;
                }
                // Taken back before the pause, while the descriptor just freed is likely still
                // there.
                reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            }
            shedAtDescriptors.note("http: connections shed: no file descriptors left (" +
                                   std::to_string(limits.open()) + " connections open, " +
                                   std::to_string(shedCount) + " closed at once)");
        } else {
            acceptErrors.note("http: accepting a connection failed: " + ec.message());
        }
        // At 50 ms a lasting error is met about 20 times a second at most.
        backoff.expires_after(kAcceptBackoff);
        backoff.async_wait([this](beast::error_code waitError) {
            // stopAccepting() cancels the timer, which arrives here as an error; the flags catch a
            // timer that had already run out.
            if (!waitError && !stopped && accepting) {
                accept();
            }
        });
    }

    // An exception from a handler leaves run() but does not stop the context, so run() can be
    // called again and the thread's other connections go on. It returns normally once the context
    // is stopped.
    void runThread(asio::io_context& io) {
        for (;;) {
            try {
                io.run();
                return;
            } catch (const std::exception& e) {
                engine::logError(std::string("http: a connection failed: ") + e.what());
            }
        }
    }
};

HttpListener::HttpListener(Router& router, ListenerDef def)
    : impl_(std::make_unique<Impl>(router, std::move(def))) {}

HttpListener::~HttpListener() {
    // The threads must be joined before Impl goes, because the handlers of the accept loop use it
    // through a plain pointer.
    stop();
}

bool HttpListener::open(std::string& error) {
    Impl& m = *impl_;
    beast::error_code ec;
    if (m.def.tls) {
        // Leaves TLS 1.2 and later.
        m.tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                          ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                          ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
        m.tls.use_certificate_chain_file(m.def.certFile, ec);
        if (ec) {
            error = "cannot read the certificate " + m.def.certFile + ": " + ec.message();
            return false;
        }
        m.tls.use_private_key_file(m.def.keyFile, ssl::context::pem, ec);
        if (ec) {
            error = "cannot read the private key " + m.def.keyFile + ": " + ec.message();
            return false;
        }
    }
    const auto address = asio::ip::make_address(m.def.address, ec);
    if (ec) {
        error = "\"" + m.def.address + "\" is not an IP address";
        return false;
    }
    const tcp::endpoint endpoint(address, m.def.port);
    m.acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        // Set before bind(), so that a restart can take the port while old connections on it still
        // linger in TIME_WAIT. Each step runs only if the one before worked, so `ec` keeps the
        // first failure.
        m.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        m.acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        m.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + m.def.address + ":" + std::to_string(m.def.port) + ": " +
                ec.message();
        return false;
    }
    return true;
}

unsigned short HttpListener::port() const {
    beast::error_code ec;
    // Asks the socket rather than the definition, so a port given as 0 comes back as the one the
    // system chose; 0 means the socket is not open.
    const auto endpoint = impl_->acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void HttpListener::start() {
    Impl& m = *impl_;
    // The first accept is set up before any thread runs, so the acceptor is never used from two
    // threads here.
    m.accept();
    for (auto& c : m.contexts) {
        // The context's address is copied into the lambda, as the loop variable `c` is gone or
        // changed when the thread starts.
        m.threads.emplace_back([&m, io = &c->io] { m.runThread(*io); });
    }
}

void HttpListener::stopAccepting() {
    Impl& m = *impl_;
    // Set before the closing, so that an accept or a pause that ends meanwhile does not start
    // another accept.
    m.accepting = false;
    // Without running threads the task posted below would not be carried out and the wait would
    // never end.
    if (m.threads.empty() || m.stopped) {
        beast::error_code ignored;
        m.acceptor.close(ignored); // not serving: no thread of its own touches it
        return;
    }
    // On the acceptor's thread, where its accept (or the pause after a failed one) is pending.
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    asio::post(m.acceptor.get_executor(), [&m, closed] {
        beast::error_code ignored;
        m.acceptor.close(ignored);
        m.backoff.cancel();
        closed->set_value();
    });
    // Must not be called from the acceptor's own thread, which would then wait for a task that
    // only it can run.
    done.wait();
}

bool HttpListener::finishRequests(std::chrono::steady_clock::time_point deadline) {
    ListenerState& s = *impl_->state;
    s.refusing = true;
    // Looks at the count before the clock, so with nothing in hand the result is true even when
    // the deadline has passed.
    while (s.requestsInHand > 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void HttpListener::stop() {
    Impl& m = *impl_;
    // Set before the contexts stop, so that a handler still running does not start another accept.
    m.stopped = true;
    m.stopAll();
    wait();
}

void HttpListener::limitConnections(ConnectionLimitsDef limits) {
    // Puts new counts in place, starting from zero and without a lock, which is why it belongs
    // before start(). Places given out earlier would still go back to the old counts.
    impl_->limits = ConnectionLimits(limits);
}

int HttpListener::openConnections() const {
    return impl_->limits.open();
}

void HttpListener::wait() {
    for (std::thread& t : impl_->threads) {
        // A joined thread is no longer joinable, so a second call passes over it. A call from one
        // of the listener's own threads skips that thread, since a thread cannot join itself.
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) {
            t.join();
        }
    }
}

} // namespace server
