// One request as the services see it, and the answer they give. The listener fills the
// request from the wire (method, decoded path, the raw query and the peer's address) and
// writes the answer back; services never touch sockets.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace server {

struct HttpRequest {
    std::string method; // "GET", "OPTIONS", ...
    std::string path;   // decoded, without the query
    std::string query;  // raw, after "?"
    std::string peer;   // the client's address, for the rate limit
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;

    static HttpResponse text(int status, std::string body) {
        HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
};

} // namespace server
