// Where a server finds its Redis: "HOST:PORT" ("[::1]:6379" for IPv6), or "unix:/path"
// for a socket file on this machine.
#pragma once

#include <optional>
#include <string>

namespace server {

struct RedisAddress {
    std::string host; // empty for a socket file
    int port = 0;
    std::string socketPath; // empty for TCP
    std::string text() const;
};

// Nothing for an address of neither form (the reason in `error`).
std::optional<RedisAddress> parseRedisAddress(const std::string& text, std::string& error);

} // namespace server
