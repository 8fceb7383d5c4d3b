#include "server/http/router.h"
#include "platform/engine/log.h"

#include <exception>

namespace server {

Router::Router(RouterDef def) : def_(std::move(def)), limiter_(def_.rateLimit) {}

void Router::add(std::string path, Handler handler) {
    routes_[std::move(path)] = std::move(handler);
}

void Router::addSocket(std::string path, SocketAcceptor* acceptor) {
    sockets_[std::move(path)] = acceptor;
}

SocketAcceptor* Router::socketFor(const std::string& path, const std::string& peer) {
    const auto it = sockets_.find(path);
    if (it == sockets_.end() || !limiter_.allow(peer)) {
        return nullptr;
    }
    return it->second;
}

void Router::addCommonHeaders(HttpResponse& response) const {
    response.headers.emplace_back("Access-Control-Allow-Origin", def_.allowOrigin);
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
}

HttpResponse Router::handle(const HttpRequest& request) {
    HttpResponse response;
    const auto route = routes_.find(request.path);
    if (!limiter_.allow(request.peer)) {
        response = HttpResponse::text(429, "too many requests\n");
        response.headers.emplace_back("Retry-After", "1");
    } else if (route == routes_.end()) {
        response = HttpResponse::text(404, "not found\n");
    } else if (request.method == "OPTIONS") {
        response = HttpResponse::text(204, "");
        response.headers.emplace_back("Access-Control-Allow-Methods", "GET, OPTIONS");
        response.headers.emplace_back("Access-Control-Max-Age", "86400");
    } else if (request.method != "GET") {
        response = HttpResponse::text(405, "method not allowed\n");
        response.headers.emplace_back("Allow", "GET, OPTIONS");
    } else {
        try {
            response = route->second(request);
        } catch (const std::exception& e) {
            engine::logError("http: " + request.path + " failed: " + e.what());
            response = HttpResponse::text(500, "internal error\n");
        }
    }
    addCommonHeaders(response);
    return response;
}

} // namespace server
