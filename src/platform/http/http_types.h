// One GET request and what came of it. Outside data: a result is always filled, whatever
// happened on the way (no server, a timeout, a TLS failure, an error status).
#pragma once

#include <string>

namespace http {

struct HttpRequestDef {
    std::string url;
    float timeoutSeconds = 0; // 0: the client's default; every request has a bound
};

struct HttpResult {
    bool success = false; // an answer came with a status below 400
    int status = 0;       // the HTTP status; 0 when no answer came at all
    std::string body;     // what the server sent (also with an error status)
    std::string error;    // why it failed, empty on success: "HTTP 404", "timed out"...
};

} // namespace http
