// Where a join goes in a cluster, decided inside Redis by one script: every server's joins
// read the directory as it is at that moment and one after the other, so that rooms fill
// before new ones open whatever the timing, and however stale a server's own reading of
// the cluster is. A room's seats taken are its players as its server last registered them
// plus the seats held in it for clients on their way; a room still to be made (planned by
// a creation that found no room with space) counts as a room too, with its seats only.
//
// A random join gets a seat in the fullest open visible room of its lobby with space (ties:
// the smaller name), or nothing. A creation without a name gets the same, or, when no room
// has space, a seat in a new room planned on the least-loaded live server that takes the
// region (load: its players and the seats held on it; ties: the smaller id).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/rooms/redis_keys.h"

namespace server::redis_placement {

struct Ask {
    std::string lobby;
    std::string region;
    std::string ticket; // of the seat held when a room is found
    int seatMs = 0;     // how long the seat is held
    // A creation: the room planned when none has space (its players are not read).
    std::optional<redis_keys::RoomRecord> make;
    std::string avoid; // the address of a server this join does not go to (empty: none)
};

struct Answer {
    enum class Kind {
        Seat,     // a seat is held under the ticket, in `room` on `serverId`
        NoRoom,   // a random join found no room with space
        NoServer, // no live server takes the region
        Garbled,  // the reply is not one the script gives
    } kind = Kind::Garbled;
    std::string serverId;
    std::string address;
    std::string room;
    // Set when the room is still to be made: its options, for whoever comes first.
    std::optional<redis_keys::RoomRecord> plan;
};

// The EVAL command that asks it.
std::vector<std::string> command(const Ask& ask);
// The script's reply, as the texts of its array.
Answer read(const std::vector<std::string>& reply);

} // namespace server::redis_placement
