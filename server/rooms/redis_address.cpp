/*
 * Turns a Redis address written in a configuration into its parts and back again.
 * parseRedisAddress() checks the text and fills either the socket path or the host and port, while
 * text() rebuilds the written form, brackets included. Nothing here connects or resolves a name.
 */
#include "server/rooms/redis_address.h"

#include "server/http/query.h"

namespace server {

std::string RedisAddress::text() const {
    if (!socketPath.empty()) {
        return "unix:" + socketPath;
    }
    // A parsed host has lost its brackets, so a colon in it is what marks IPv6 and puts them back.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<RedisAddress> parseRedisAddress(const std::string& text, std::string& error) {
    RedisAddress a;
    if (text.rfind("unix:", 0) == 0) {
        a.socketPath = text.substr(5);
        if (a.socketPath.empty() || a.socketPath.front() != '/') {
            error = "a Redis socket is unix:/absolute/path, not \"" + text + "\"";
            return std::nullopt;
        }
        return a;
    }
    // The last colon is the one before the port: "[::1]:6379" splits at index 5 into "[::1]" and
    // "6379".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        error = "a Redis address is HOST:PORT or unix:/path, not \"" + text + "\"";
        return std::nullopt;
    }
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        // Fewer than three characters would leave no host between the brackets, as in "[]".
        if (host.size() < 3 || host.back() != ']') {
            error = "a bracketed IPv6 host wants its closing bracket: \"" + text + "\"";
            return std::nullopt;
        }
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        error = "an IPv6 Redis host goes in brackets ([::1]:6379), not \"" + text + "\"";
        return std::nullopt;
    }
    for (char ch : host) {
        if (ch == ' ' || ch == '/' || ch == '@') {
            error = "not a host name: \"" + host + "\"";
            return std::nullopt;
        }
    }
    const auto port = wholeNumber(text.substr(colon + 1), 1, 65535);
    if (!port) {
        error = "a Redis port is a number from 1 to 65535, not \"" + text.substr(colon + 1) + "\"";
        return std::nullopt;
    }
    a.host = host;
    a.port = static_cast<int>(*port);
    return a;
}

} // namespace server
