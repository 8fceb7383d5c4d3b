// A fresh random identifier (version 4 GUID) in its standard text form: 36 characters,
// lowercase hexadecimal digits in groups 8-4-4-4-12 separated by hyphens. Drawn from the
// system's entropy, never from the game's seeded random source, so that two installations
// started with the same seed still differ.
#pragma once

#include <string>

namespace leaderboard {

std::string newGuidText();

} // namespace leaderboard
