/*
 * Matches finished transfers to the routines waiting for them. get() files a shared state under a
 * fresh number and starts the transport; deliverEvents() later collects results by number, judges
 * them and fills that state, which the HttpAnswer also holds.
 */
#include "platform/http/http_client.h"

#include <cstdlib>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace http {
namespace {

// The address without its query: what a log line may show of a request.
std::string withoutQuery(const std::string& url) {
    // Without a '?' find() gives npos, and the whole address is kept.
    return url.substr(0, url.find('?'));
}

} // namespace

void HttpAnswer::await_suspend(engine::Routine::Handle h) const {
    // The condition holds its own reference, so the state outlives the HttpAnswer and the client's
    // entry.
    auto pending = pending_;
    engine::WaitUntil{[pending] { return pending->done; }}.await_suspend(h);
}

HttpClient::HttpClient(HttpClientDef def) : def_(std::move(def)) {
    if (def_.caFile.empty()) {
        if (const char* ca = std::getenv("ARENA_HTTP_CA_FILE")) {
            def_.caFile = ca;
        }
    }
    transport_ = makeHttpTransport({.caFile = def_.caFile, .maxBodyBytes = def_.maxBodyBytes});
}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::of(engine::Engine& engine) {
    if (auto* client = engine.system<HttpClient>()) {
        return *client;
    }
    return engine.addSystem<HttpClient>();
}

HttpAnswer HttpClient::get(std::string url, float timeoutSeconds) {
    auto pending = std::make_shared<detail::Pending>();
    const std::uint64_t id = nextId_++;
    // Zero or a negative timeout selects the client's default.
    HttpRequestDef def{std::move(url), timeoutSeconds > 0 ? timeoutSeconds : def_.timeoutSeconds};
    pending_[id] = pending;
    urls_[id] = withoutQuery(def.url);
    transport_->start(id, def);
    return HttpAnswer(pending);
}

void HttpClient::deliverEvents() {
    std::vector<std::pair<std::uint64_t, HttpResult>> done;
    transport_->collect(done);
    for (auto& [id, result] : done) {
        const auto it = pending_.find(id);
        if (it == pending_.end()) {
            continue;
        }
        // Transports report what happened; what counts as success is decided here, once.
        result.success = result.error.empty() && result.status > 0 && result.status < 400;
        // A 302 passes; a 404 without error text becomes "HTTP 404", and status 0 becomes "no
        // answer".
        if (!result.success) {
            if (result.error.empty()) {
                result.error =
                    result.status ? "HTTP " + std::to_string(result.status) : "no answer";
            }
            engine::logWarning("http: GET " + urls_[id] + " failed: " + result.error);
        }
        it->second->result = std::move(result);
        // Set after the result is in place, as this flag is what waiting routines and polling code
        // test.
        it->second->done = true;
        pending_.erase(it);
        urls_.erase(id);
    }
}

} // namespace http
