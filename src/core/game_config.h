// The deployment settings of the game: values left to whoever deploys it, never literals in
// game code. Each comes from an environment variable (ARENA_AD_UNIT, ...) when set, else from
// the default below. (The settings store holds only the game's own stored keys.)
#pragma once

#include <string>

namespace config {

struct GameConfig {
    std::string interstitialAdUnit; // ARENA_AD_UNIT
};

const GameConfig& get();
// Reads the environment again (tests).
void reload();

} // namespace config
