// The small HTTP router of arena-server: services register the paths they answer, and every
// request goes through the same door: the per-address rate limit (429), the method check
// (GET; OPTIONS for a browser's preflight), CORS headers on every answer so that the web
// game served from another port may read them, and 404 for a path nobody registered.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "server/http/http_message.h"
#include "server/http/rate_limiter.h"

namespace server {

class SocketAcceptor;

struct RouterDef {
    RateLimitDef rateLimit;
    std::string allowOrigin = "*"; // Access-Control-Allow-Origin
};

class Router {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit Router(RouterDef def = {});

    // One handler per exact path; a second registration of a path replaces the first.
    void add(std::string path, Handler handler);
    bool has(const std::string& path) const { return routes_.count(path) > 0; }
    // WebSocket upgrades of an exact path go to the acceptor (not owned), which must outlive
    // the listener.
    void addSocket(std::string path, SocketAcceptor* acceptor);
    // The acceptor of an upgrade, or nullptr when the path has none or the peer is over its
    // rate (the listener then answers as for any request).
    SocketAcceptor* socketFor(const std::string& path, const std::string& peer);

    // Safe to call from several threads at once once the routes are registered.
    HttpResponse handle(const HttpRequest& request);
    // The headers every answer carries (CORS, no caching); for answers made outside handle(),
    // such as the listener's 400 for a request it cannot read.
    void addCommonHeaders(HttpResponse& response) const;

private:
    RouterDef def_;
    RateLimiter limiter_;
    std::map<std::string, Handler> routes_;
    std::map<std::string, SocketAcceptor*> sockets_;
};

// A part of the server (the leaderboard and score service; later the rooms): it puts its
// paths on the router when the server starts.
class Service {
public:
    virtual ~Service() = default;
    virtual void addRoutes(Router& router) = 0;
};

} // namespace server
