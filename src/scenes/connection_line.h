// The line that tells a player how the game stands with the network, in words a person reads
// ("online · eu", "connecting…", "joining a room…", "waiting for a room…" while the server's
// room keepers are all busy, "offline", or "offline — the server is full" after a failed
// attempt) rather than the network service's state names. While the lobby connects again by
// itself it says so ("connection lost — reconnecting", "the server could not be reached —
// trying again"), and after a press of play that waits for the connection, that the match
// starts once connected. The lobby's status labels and the match's score table (outside a
// room) show it.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/net_types.h"

namespace net {
class NetworkService;
}

namespace scenes {

// What the line is made from.
struct ConnectionFacts {
    net::ClientState state = net::ClientState::PeerCreated;
    bool offlineMode = false; // the service keeps the room on this device alone
    std::string region;       // as shown: "eu", "us" or "asia"; empty when none is known
    // Why the last attempt to connect failed, or why the connection was lost; None when
    // nothing failed since the last connection was made.
    net::DisconnectCause failure = net::DisconnectCause::None;
    bool lost = false;           // the last connection went without the player asking
    bool retrying = false;       // attempts have failed and the lobby tries again
    bool waitingToPlay = false;  // play was pressed: the match starts once connected
    bool waitingForRoom = false; // the server makes the room once a room keeper is free
};

// The facts of a service now, for that region (a stored server code: "eu", "us", "asie").
ConnectionFacts connectionFacts(const net::NetworkService& service, std::string_view serverCode,
                                net::DisconnectCause failure = net::DisconnectCause::None);

std::string connectionLine(const ConnectionFacts& facts);

// A failure's cause as a player reads it ("the server could not be reached"); empty for
// None and for a disconnection this client asked for.
std::string_view failureInWords(net::DisconnectCause cause);

// A stored server code as the player reads it: "asie" is "asia"; other codes as they are.
std::string_view regionShown(std::string_view serverCode);

} // namespace scenes
