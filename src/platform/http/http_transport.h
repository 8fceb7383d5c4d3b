// The backend half of the HTTP client: moves bytes, never blocks the frame. Each build links
// exactly one implementation of makeHttpTransport (libcurl on the desktop and headless, the
// browser's fetch on the web); the client above it is the same everywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/http_types.h"

namespace http {

struct HttpTransportDef {
    std::string caFile;                 // PEM certificates to trust instead of the system's
    std::size_t maxBodyBytes = 1 << 20; // a longer answer fails
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Starts a GET and returns at once. def.timeoutSeconds is always above 0 here.
    virtual void start(std::uint64_t id, const HttpRequestDef& def) = 0;
    // Appends the requests that have ended since the last call, with their status, body and,
    // when no answer came, the reason in `error` (the client decides `success`). Called on
    // the frame thread.
    virtual void collect(std::vector<std::pair<std::uint64_t, HttpResult>>& done) = 0;
};

std::unique_ptr<HttpTransport> makeHttpTransport(const HttpTransportDef& def);

} // namespace http
