// Asynchronous GET for the game's routines. A request is started at once and its answer is
// handed over at the start of a later frame (the engine's event slot), so a routine waiting
// on it resumes in that frame's routine slot; nothing ever waits inside a frame.
//
//     http::HttpResult r = co_await http::HttpClient::of(engine()).get(url);
//
// Every request is bounded by a timeout. A failure (no server, timeout, TLS, a status of 400
// or above, an answer too large) gives success == false and one log line, without the query
// part of the address. A routine that ends with its component before the answer simply
// never resumes; the answer is dropped.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/engine/routine.h"
#include "platform/engine/system.h"
#include "platform/http/http_transport.h"
#include "platform/http/http_types.h"

namespace engine {
class Engine;
}

namespace http {

struct HttpClientDef {
    // PEM certificates to trust instead of the system's; empty: ARENA_HTTP_CA_FILE from the
    // environment when it is set (the local server's own certificate, for instance).
    std::string caFile;
    float timeoutSeconds = 15;
    std::size_t maxBodyBytes = 1 << 20;
};

namespace detail {
struct Pending {
    bool done = false;
    HttpResult result;
};
} // namespace detail

// co_await it inside a routine; resumes with the request's result.
class HttpAnswer {
public:
    explicit HttpAnswer(std::shared_ptr<detail::Pending> p) : pending_(std::move(p)) {}
    bool await_ready() const noexcept { return pending_->done; }
    void await_suspend(engine::Routine::Handle h) const;
    HttpResult await_resume() const { return std::move(pending_->result); }
    // For code that polls instead of waiting.
    bool done() const { return pending_->done; }
    const HttpResult& result() const { return pending_->result; }

private:
    std::shared_ptr<detail::Pending> pending_;
};

class HttpClient : public engine::EngineSystem {
public:
    explicit HttpClient(HttpClientDef def = {});
    ~HttpClient() override;

    // The engine's client, made on first use with the default settings.
    static HttpClient& of(engine::Engine& engine);

    HttpAnswer get(std::string url, float timeoutSeconds = 0);
    int inFlight() const { return static_cast<int>(pending_.size()); }

    void deliverEvents() override;

private:
    HttpClientDef def_;
    std::unique_ptr<HttpTransport> transport_;
    std::map<std::uint64_t, std::shared_ptr<detail::Pending>> pending_;
    std::map<std::uint64_t, std::string> urls_; // for the failure line
    std::uint64_t nextId_ = 1;
};

} // namespace http
