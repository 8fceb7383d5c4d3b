// The web build's HTTP transport: the browser's fetch through emscripten_fetch. Its
// callbacks run on the browser's event loop between frames, never inside one. The browser
// reports a 404 through onerror with its status, and a refused connection, a CORS refusal
// or a timeout through onerror with status 0.
#include <cstring>
#include <emscripten/fetch.h>
#include <map>

#include "platform/http/http_transport.h"

namespace http {
namespace {

class FetchTransport;

// A callback may come after its transport has gone (the engine ended); it finds its
// transport by number here, and finds none.
std::map<std::uint32_t, FetchTransport*>& liveTransports() {
    static std::map<std::uint32_t, FetchTransport*> live;
    return live;
}

struct Ticket {
    std::uint32_t transport;
    std::uint64_t id;
    std::size_t maxBody;
};

class FetchTransport : public HttpTransport {
public:
    explicit FetchTransport(HttpTransportDef def) : def_(std::move(def)) {
        static std::uint32_t next = 1;
        number_ = next++;
        liveTransports()[number_] = this;
    }
    ~FetchTransport() override { liveTransports().erase(number_); }

    void start(std::uint64_t id, const HttpRequestDef& def) override {
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned long>(def.timeoutSeconds * 1000.0f);
        attr.userData = new Ticket{number_, id, def_.maxBodyBytes};
        attr.onsuccess = &FetchTransport::onDone;
        attr.onerror = &FetchTransport::onDone;
        emscripten_fetch(&attr, def.url.c_str());
    }

    void collect(std::vector<std::pair<std::uint64_t, HttpResult>>& done) override {
        for (auto& d : finished_) {
            done.push_back(std::move(d));
        }
        finished_.clear();
    }

private:
    static void onDone(emscripten_fetch_t* fetch) {
        auto* ticket = static_cast<Ticket*>(fetch->userData);
        HttpResult r;
        r.status = fetch->status;
        if (fetch->status == 0) {
            r.error = "no answer (refused, blocked by CORS, or timed out)";
        } else if (static_cast<std::size_t>(fetch->numBytes) > ticket->maxBody) {
            r.status = 0;
            r.error = "answer larger than " + std::to_string(ticket->maxBody) + " bytes";
        } else if (fetch->data && fetch->numBytes > 0) {
            r.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
        }
        const auto it = liveTransports().find(ticket->transport);
        if (it != liveTransports().end()) {
            it->second->finished_.emplace_back(ticket->id, std::move(r));
        }
        delete ticket;
        emscripten_fetch_close(fetch);
    }

    HttpTransportDef def_;
    std::uint32_t number_ = 0;
    std::vector<std::pair<std::uint64_t, HttpResult>> finished_;
};

} // namespace

std::unique_ptr<HttpTransport> makeHttpTransport(const HttpTransportDef& def) {
    return std::make_unique<FetchTransport>(def);
}

} // namespace http
