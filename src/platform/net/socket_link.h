// The link to a room server over a WebSocket: binary frames, one encoded message (or batch)
// each. Each build links one implementation: Boost.Beast on a network thread of its own on
// the desktop and headless (no frame ever waits on the network), the browser's WebSocket in
// the web build (its callbacks run between frames).
//
// Addresses are "ws://host[:port][/path]" for local development and "wss://host[:port][/path]"
// with the server's certificate, checked against the system's trusted ones (or, natively, the
// PEM file named by ARENA_ROOM_CA_FILE); the path is "/rooms" when none is given.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/net/link.h"

namespace net {

struct SocketAddress {
    bool secure = false;
    std::string host;
    std::string port; // "80" / "443" when not given
    std::string path; // "/rooms" when not given
};
// Nothing for an address of another scheme, without a host, or with a bad port.
std::optional<SocketAddress> parseSocketAddress(const std::string& address);

std::unique_ptr<Link> makeSocketLink(const SocketAddress& address);

} // namespace net
