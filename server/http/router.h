// The small HTTP router of arena-server: services register the paths they answer, and every
// request goes through the same door: the per-address rate limit (429) for the routes it
// applies to, the method check (GET, HEAD where a route takes it, OPTIONS for a browser's
// preflight), CORS headers on every answer so that the web game served from another port
// may read them, and 404 for a path nobody registered. A fallback may take every path no
// route has (the web game's files).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "server/http/http_message.h"
#include "server/http/rate_limiter.h"

namespace server {

class SocketAcceptor;

struct RouterDef {
    RateLimitDef rateLimit;
    std::string allowOrigin = "*"; // Access-Control-Allow-Origin
};

struct RouteDef {
    // Counted against the per-address rate limit, which guards the score store. The web
    // game's files, the health check and the metrics cost the store nothing: a school's
    // players behind one address must all be able to load the page at once.
    bool rateLimited = true;
    bool head = false; // HEAD answered as GET, without the body
};

class Router {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit Router(RouterDef def = {});

    // One handler per exact path; a second registration of a path replaces the first.
    void add(std::string path, Handler handler, RouteDef route = {});
    bool has(const std::string& path) const { return routes_.count(path) > 0; }
    // Every path no route has goes to `handler` (GET and HEAD only).
    void setFallback(Handler handler, RouteDef route = {});
    // WebSocket upgrades of an exact path go to the acceptor (not owned), which must outlive
    // the listener.
    void addSocket(std::string path, SocketAcceptor* acceptor);
    // The acceptor of an upgrade, or nullptr when the path has none or the peer is over its
    // rate (the listener then answers as for any request).
    SocketAcceptor* socketFor(const std::string& path, const std::string& peer);

    // Safe to call from several threads at once once the routes are registered.
    HttpResponse handle(const HttpRequest& request);
    // The headers every answer carries (CORS; no caching unless the answer says otherwise);
    // for answers made outside handle(), such as the listener's 400 for a request it cannot
    // read.
    void addCommonHeaders(HttpResponse& response) const;

    // Requests refused for their address's rate since the start.
    std::uint64_t rateLimited() const { return rateLimited_; }

private:
    struct Route {
        Handler handler;
        RouteDef def;
    };
    HttpResponse dispatch(const Route& route, const HttpRequest& request);

    RouterDef def_;
    RateLimiter limiter_;
    std::map<std::string, Route> routes_;
    std::optional<Route> fallback_;
    std::map<std::string, SocketAcceptor*> sockets_;
    std::atomic<std::uint64_t> rateLimited_{0};
};

// A part of the server (the leaderboard and score service; later the rooms): it puts its
// paths on the router when the server starts.
class Service {
public:
    virtual ~Service() = default;
    virtual void addRoutes(Router& router) = 0;
};

} // namespace server
