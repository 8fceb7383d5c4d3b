// One connection of a client's network service to a room host: to a host in this process,
// or over the network to a room server. The service sends each encoded message (or batch)
// with send() and takes what has arrived with take(), between frames; nothing arrives
// inside a call. A link that closes (the far side went, the network failed, it never
// opened) says so once through take(), with the cause.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/net_types.h"

namespace net {

class RoomHost;

class Link {
public:
    virtual ~Link() = default;

    // Queued until the link is open; dropped once it has closed.
    virtual void send(std::vector<std::uint8_t> bytes) = 0;

    struct Arrivals {
        std::vector<std::vector<std::uint8_t>> messages; // in order
        bool closed = false;                             // after the messages above
        bool opened = false; // false with `closed`: the link never opened
        DisconnectCause cause = DisconnectCause::None;
    };
    // What arrived since the last call. After `closed` has been reported once, nothing more.
    virtual Arrivals take() = 0;

    // Closes from this side; nothing more is taken afterwards.
    virtual void close() = 0;

    // The round trip the link measures itself, in milliseconds; 0 when it does not.
    virtual int roundTripMs() const { return 0; }
};

// A link to a host in this process: what the host sends waits in the link's queue.
std::unique_ptr<Link> connectInProcess(std::shared_ptr<RoomHost> host);

// A link over the network to a room server ("ws://host:port/rooms" or "wss://..."); an
// address that is not one fails at once with ExceptionOnConnect (see socket_link.h).
std::unique_ptr<Link> connectTo(const std::string& address);

} // namespace net
