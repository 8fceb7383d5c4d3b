/*
 * Finds the handler for a request's path and wraps it in the checks shared by the routes. A
 * request goes from handle() to dispatch() with its own route or the fallback, and the common
 * headers are added last, so refusals and errors carry them too. Routes and upgrade paths share
 * one limiter and therefore one budget per address. The route tables have no lock, so registration
 * must finish before requests arrive.
 */
#include "server/http/router.h"
#include "platform/engine/log.h"

#include <exception>

namespace server {
namespace {

HttpResponse overTheRate() {
    HttpResponse response = HttpResponse::text(429, "too many requests\n");
    response.headers.emplace_back("Retry-After", "1");
    return response;
}

} // namespace

// def_ is declared before limiter_ and so is already filled when the limiter takes its limit from
// it; the parameter has been moved from by then.
Router::Router(RouterDef def) : def_(std::move(def)), limiter_(def_.rateLimit) {}

void Router::add(std::string path, Handler handler, RouteDef route) {
    routes_[std::move(path)] = Route{std::move(handler), route};
}

void Router::setFallback(Handler handler, RouteDef route) {
    fallback_ = Route{std::move(handler), route};
}

void Router::addSocket(std::string path, SocketAcceptor* acceptor) {
    sockets_[std::move(path)] = acceptor;
}

SocketAcceptor* Router::socketFor(const std::string& path, const std::string& peer) {
    const auto it = sockets_.find(path);
    if (it == sockets_.end()) {
        return nullptr;
    }
    // The path is looked up first, so an upgrade to an unknown path takes no token here.
    if (!limiter_.allow(peer)) {
        ++rateLimited_;
        return nullptr;
    }
    return it->second;
}

void Router::addCommonHeaders(HttpResponse& response) const {
    response.headers.emplace_back("Access-Control-Allow-Origin", def_.allowOrigin);
    // A handler that set its own Cache-Control keeps it; the other headers are appended without a
    // check, so this must run once per answer.
    if (response.header("Cache-Control").empty()) {
        response.headers.emplace_back("Cache-Control", "no-store");
    }
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
}

HttpResponse Router::dispatch(const Route& route, const HttpRequest& request) {
    const char* allowed = route.def.head ? "GET, HEAD, OPTIONS" : "GET, OPTIONS";
    HttpResponse response;
    // The limit comes before the method check, so preflights and refused methods use up tokens as
    // well.
    if (route.def.rateLimited && !limiter_.allow(request.peer)) {
        ++rateLimited_;
        response = overTheRate();
    } else if (request.method == "OPTIONS") {
        response = HttpResponse::text(204, "");
        response.headers.emplace_back("Access-Control-Allow-Methods", allowed);
        response.headers.emplace_back("Access-Control-Max-Age", "86400");
    } else if (request.method != "GET" && !(request.method == "HEAD" && route.def.head)) {
        response = HttpResponse::text(405, "method not allowed\n");
        response.headers.emplace_back("Allow", allowed);
    } else {
        // The exception's text goes to the log only; the client gets a fixed 500 body.
        try {
            response = route.handler(request);
        } catch (const std::exception& e) {
            engine::logError("http: " + request.path + " failed: " + e.what());
            response = HttpResponse::text(500, "internal error\n");
        }
    }
    return response;
}

HttpResponse Router::handle(const HttpRequest& request) {
    HttpResponse response;
    const auto route = routes_.find(request.path);
    if (route != routes_.end()) {
        response = dispatch(route->second, request);
    } else if (fallback_) {
        // The fallback's own RouteDef decides whether unregistered paths are rate limited; without
        // a fallback they are, before the 404.
        response = dispatch(*fallback_, request);
    } else if (!limiter_.allow(request.peer)) {
        ++rateLimited_;
        response = overTheRate();
    } else {
        response = HttpResponse::text(404, "not found\n");
    }
    addCommonHeaders(response);
    return response;
}

} // namespace server
