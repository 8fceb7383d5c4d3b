// What the score service accepts in each field of a request. Names are data shown to every
// player: they are kept exactly as given, but must follow the game's rule for a player's name,
// the lobby's and the room host's too: valid UTF-8 of a bounded length, with no control
// characters (a tab or a line feed would break the line-and-tab lists).
// Identifiers travel unescaped in the game's addresses, so only address-safe characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "scores/protocol/leaderboard_request.h"

namespace server {

// The game's one rule for a player's name (platform/engine/player_name.h): 1 to 12
// characters of printable UTF-8 in at most kMaxNameBytes.
bool validName(std::string_view name);
bool validGame(std::string_view game); // 1 to kMaxGameBytes of A-Z a-z 0-9 . _ -
bool validUuid(std::string_view uuid); // 1 to kMaxUuidBytes of A-Z a-z 0-9 . _ -
bool validHash(std::string_view hash); // kHashDigits hexadecimal digits

// A posted score: a decimal number as a float's text form writes it ("120", "12.5",
// "1.5E+07"), finite and above 0.
std::optional<double> postedScore(std::string_view text);

} // namespace server
