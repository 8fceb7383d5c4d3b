// The game's rule for a player's name (1 to balance::lobby::kNameLimit characters of printable,
// well-formed UTF-8 in at most kNameBytes bytes), where the game takes a name: the lobby's
// field refuses what would break it, and a stored name is made to follow it as it is read at
// start, so that a name outside it never reaches the room or the leaderboard. The room host
// and the leaderboard server judge by the same rule (platform/engine/player_name.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/player_name.h"

namespace engine {
class Random;
class SettingsStore;
} // namespace engine

namespace scenes {

engine::NameLimits playerNameLimits();
bool isPlayerName(std::string_view name);

// The stored "name", made to follow the rule: a missing one is a fresh name; one outside the
// rule is cut to what of it can stay, or, when nothing can, replaced by a fresh name, with a
// log line saying what was wrong with it. What is returned is what is stored from then on.
std::string settleStoredName(engine::SettingsStore& store, engine::Random& random);

} // namespace scenes
