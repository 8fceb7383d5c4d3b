// What the network service tells an observer of its connection and its room (a tool's report,
// never game code: the game hears the same through its network behaviours). Each event comes
// once, in the frame's first slot, just before the behaviours hear of it.
#pragma once

#include <functional>
#include <string>

#include "platform/net/net_types.h"

namespace net {

struct NetworkEvent {
    enum class Kind {
        Connected,      // the host took this client's hello (online: it is in the lobby)
        ConnectFailed,  // a connection that could not be made, or a join the servers could
                        // not place: `cause`
        Disconnected,   // the connection is gone: `cause`, and whether this client asked
        Redirected,     // the room asked for is on another server: `address`, joined there
        JoinedRoom,     // `room`
        LeftRoom,       // asked for, or the room's own (a keeper sent away)
        WaitingForRoom, // the join waits for a room keeper to be free
    };
    Kind kind = Kind::Connected;
    DisconnectCause cause = DisconnectCause::None;
    bool byThisClient = false; // Disconnected: this client's own disconnect
    std::string address;       // Redirected
    std::string room;          // JoinedRoom
};

using NetworkEventObserver = std::function<void(const NetworkEvent&)>;

} // namespace net
