// One request as the services see it, and the answer they give. The listener fills the
// request from the wire (method, decoded path, the raw query, the peer's address, the target
// as sent and the headers) and writes the answer back; services never touch sockets.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// Header names are compared without regard to case (ASCII letters only, as HTTP's are).
inline bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

struct HttpRequest {
    std::string method; // "GET", "OPTIONS", ...
    std::string path;   // decoded, without the query
    std::string query;  // raw, after "?"
    std::string peer;   // the client's address, for the rate limit
    std::string target; // the path and query as sent, still encoded
    std::vector<std::pair<std::string, std::string>> headers; // as sent

    // The first header of that name (any case), or empty.
    std::string_view header(std::string_view name) const {
        for (const auto& [n, v] : headers) {
            if (sameIgnoringCase(n, name)) {
                return v;
            }
        }
        return {};
    }
};

// An answer. A HEAD request gets its headers (and the length of its body) without the body.
struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;

    // The first header of that name (any case), or empty.
    std::string_view header(std::string_view name) const {
        for (const auto& [n, v] : headers) {
            if (sameIgnoringCase(n, name)) {
                return v;
            }
        }
        return {};
    }

    static HttpResponse text(int status, std::string body) {
        HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
};

} // namespace server
