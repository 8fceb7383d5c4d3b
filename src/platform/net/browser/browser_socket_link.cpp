// The web build's link to a room server: the browser's WebSocket through Emscripten's API.
// Its callbacks run on the browser's event loop, between frames, and only fill the link's
// queue; the network service takes it at its next delivery, as everywhere. The browser checks
// a wss:// server's certificate itself.
#include <emscripten/websocket.h>

#include <map>

#include "platform/engine/log.h"
#include "platform/net/socket_link.h"

namespace net {
namespace {

// Keeps one record per live WebSocket in a map keyed by handle; the link and the browser callbacks
// meet in that record. The constructor opens the socket and stores the record before it registers
// the callbacks. From then on onOpen, onMessage and finish write into the record, and take()
// empties it for the caller. Messages sent before the opening wait there until onOpen flushes
// them. close() erases the record before it deletes the handle, and makeSocketLink builds the URL
// from a parsed address.
struct Socket {
    std::vector<std::vector<std::uint8_t>> arrived;
    std::vector<std::vector<std::uint8_t>> waiting; // sent before the socket opened
    bool opened = false;
    bool closed = false;
    // Set once take() has passed on the closing, so that its cause is handed out a single time.
    bool reported = false;
    DisconnectCause cause = DisconnectCause::None;
};

// The live sockets by handle: a callback that comes after its link has gone finds nothing.
std::map<EMSCRIPTEN_WEBSOCKET_T, Socket>& sockets() {
    static std::map<EMSCRIPTEN_WEBSOCKET_T, Socket> all;
    return all;
}

// The pointer holds until that handle's own entry is erased; a std::map does not move it when
// other sockets come and go.
Socket* find(EMSCRIPTEN_WEBSOCKET_T handle) {
    auto it = sockets().find(handle);
    return it == sockets().end() ? nullptr : &it->second;
}

EM_BOOL onOpen(int, const EmscriptenWebSocketOpenEvent* e, void*) {
    if (Socket* s = find(e->socket)) {
        s->opened = true;
        // These go out in the order they were sent, and ahead of anything sent after the opening.
        for (auto& bytes : s->waiting) {
            emscripten_websocket_send_binary(e->socket, bytes.data(),
                                             static_cast<std::uint32_t>(bytes.size()));
        }
        s->waiting.clear();
    }
    return EM_TRUE;
}

EM_BOOL onMessage(int, const EmscriptenWebSocketMessageEvent* e, void*) {
    Socket* s = find(e->socket);
    // Text frames and empty messages are dropped, as the protocol is binary and an encoded message
    // has at least its kind byte.
    if (s && !e->isText && e->numBytes > 0) {
        s->arrived.emplace_back(e->data, e->data + e->numBytes);
    }
    return EM_TRUE;
}

// Shared by onError and onClose. One failure can raise both, so the closed flag lets the first one
// settle the cause: ExceptionOnConnect if the socket never opened, DisconnectByServer if it did.
void finish(EMSCRIPTEN_WEBSOCKET_T handle) {
    if (Socket* s = find(handle); s && !s->closed) {
        s->closed = true;
        s->cause =
            s->opened ? DisconnectCause::DisconnectByServer : DisconnectCause::ExceptionOnConnect;
    }
}

EM_BOOL onError(int, const EmscriptenWebSocketErrorEvent* e, void*) {
    finish(e->socket);
    return EM_TRUE;
}

EM_BOOL onClose(int, const EmscriptenWebSocketCloseEvent* e, void*) {
    finish(e->socket);
    return EM_TRUE;
}

class BrowserSocketLink final : public Link {
public:
    explicit BrowserSocketLink(const std::string& url) {
        EmscriptenWebSocketCreateAttributes attrs;
        emscripten_websocket_init_create_attributes(&attrs);
        attrs.url = url.c_str();
        attrs.protocols = nullptr;
        const EMSCRIPTEN_WEBSOCKET_T handle = emscripten_websocket_new(&attrs);
        // No record exists for a failed creation, so failed_ carries the failure to the next
        // take().
        if (handle <= 0) {
            engine::logWarning("net: the browser could not open a WebSocket to " + url);
            failed_ = true;
            return;
        }
        handle_ = handle;
        sockets()[handle_] = Socket{};
        emscripten_websocket_set_onopen_callback(handle_, nullptr, onOpen);
        emscripten_websocket_set_onmessage_callback(handle_, nullptr, onMessage);
        emscripten_websocket_set_onerror_callback(handle_, nullptr, onError);
        emscripten_websocket_set_onclose_callback(handle_, nullptr, onClose);
    }
    ~BrowserSocketLink() override { close(); }

    void send(std::vector<std::uint8_t> bytes) override {
        Socket* s = find(handle_);
        if (!s || s->closed) {
            return;
        }
        if (!s->opened) {
            s->waiting.push_back(std::move(bytes));
            return;
        }
        emscripten_websocket_send_binary(handle_, bytes.data(),
                                         static_cast<std::uint32_t>(bytes.size()));
    }
    Arrivals take() override {
        Arrivals a;
        if (failed_) {
            failed_ = false;
            a.closed = true;
            a.cause = DisconnectCause::ExceptionOnConnect;
            return a;
        }
        Socket* s = find(handle_);
        if (!s) {
            return a;
        }
        // Taken before the closed check, so messages that came ahead of the closing are delivered
        // together with it.
        a.messages.swap(s->arrived);
        a.opened = s->opened;
        if (s->closed && !s->reported) {
            s->reported = true;
            a.closed = true;
            a.cause = s->cause;
        }
        return a;
    }
    void close() override {
        failed_ = false;
        // Zero means nothing is left to close, which makes the destructor harmless after an
        // explicit close().
        if (handle_ <= 0) {
            return;
        }
        // 1000 is the WebSocket code for a normal closure; a socket that has already closed only
        // needs its record and handle released.
        if (Socket* s = find(handle_); s && !s->closed) {
            emscripten_websocket_close(handle_, 1000, "");
        }
        sockets().erase(handle_);
        emscripten_websocket_delete(handle_);
        handle_ = 0;
    }

private:
    EMSCRIPTEN_WEBSOCKET_T handle_ = 0;
    bool failed_ = false;
};

} // namespace

std::unique_ptr<Link> makeSocketLink(const SocketAddress& address) {
    const std::string url = std::string(address.secure ? "wss://" : "ws://") + address.host + ":" +
                            address.port + address.path;
    return std::make_unique<BrowserSocketLink>(url);
}

} // namespace net
