// The game's rules of control for a room host: which template is a hero, which are its parts,
// which remote calls need what, and the bounds on creations and motion. The host is given
// them by whoever makes it (the room server, the tests), so that the platform knows no game.
#pragma once

#include "platform/net/room_rules.h"

namespace content {

net::RoomRules roomRules();

} // namespace content
