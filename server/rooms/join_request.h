// What a message from a client outside a room asks for, read before the room host sees it,
// so that the room service can take the client to the worker (or the server) of the room it
// wants: its greeting (the lobby it plays in) and the join it asks for, if any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/net_messages.h"
#include "server/rooms/cluster_directory.h"

namespace server {

struct JoinRequest {
    bool hello = false;
    std::vector<std::uint8_t> helloBytes;
    std::string lobby; // "region/game version"
    std::string region;
    enum class Join { None, Random, Named, Create, Claim } join = Join::None;
    std::string room;   // a named join's or creation's name
    RoomPlan plan;      // a creation's options
    std::string ticket; // a claimed seat's
    std::string nickname;
    net::wire::Properties properties;
    std::vector<std::uint8_t> joinBytes; // the join alone
    // A server this one sent the client to that did not answer it, and the seat held there.
    std::string unanswered;
    std::string unansweredTicket;
    std::string avoid;  // the join asked again after that: not placed on that server
    bool other = false; // anything else in the message
};

// A message, or a batch of them, as a join request. A message that cannot be read asks for
// nothing: the host refuses it with its reason.
JoinRequest readJoinRequest(const std::uint8_t* bytes, std::size_t size);

} // namespace server
