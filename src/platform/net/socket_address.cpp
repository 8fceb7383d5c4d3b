/*
 * Cuts an address into scheme, host, port and path, fills in defaults where the port or path is
 * absent, then checks the host and port before returning the result.
 */
#include "platform/net/socket_link.h"

#include <cctype>

namespace net {

std::optional<SocketAddress> parseSocketAddress(const std::string& address) {
    SocketAddress a;
    std::string rest;
    if (address.rfind("ws://", 0) == 0) {
        rest = address.substr(5);
    } else if (address.rfind("wss://", 0) == 0) {
        a.secure = true;
        rest = address.substr(6);
    } else {
        return std::nullopt;
    }
    const std::size_t slash = rest.find('/');
    // Without a slash, npos makes this take the whole rest, so a '?' or '#' straight after the
    // host is rejected by the checks below.
    std::string hostPort = rest.substr(0, slash);
    a.path = slash == std::string::npos ? "/rooms" : rest.substr(slash);
    std::string host = hostPort;
    std::string port = a.secure ? "443" : "80";
    // Brackets keep an IPv6 host's colons apart from the port's: "[::1]:9000" gives host "::1" and
    // port "9000".
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos) {
            return std::nullopt;
        }
        host = hostPort.substr(1, close - 1);
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != ':') {
                return std::nullopt;
            }
            port = hostPort.substr(close + 2);
        }
    } else if (const std::size_t colon = hostPort.rfind(':'); colon != std::string::npos) {
        host = hostPort.substr(0, colon);
        port = hostPort.substr(colon + 1);
    }
    if (host.empty() || port.empty() || port.size() > 5) {
        return std::nullopt;
    }
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    // One to five digits reach stoi, so it cannot throw: the largest value, 99999, fits an int and
    // fails the range check.
    const int number = std::stoi(port);
    if (number < 1 || number > 65535) {
        return std::nullopt;
    }
    for (char c : host) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '?' || c == '#' ||
            c == '@') {
            return std::nullopt;
        }
    }
    a.host = host;
    a.port = port;
    return a;
}

} // namespace net
