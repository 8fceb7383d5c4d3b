#include "core/game_config.h"

#include <cstdlib>

namespace config {
namespace {

std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

GameConfig load() {
    GameConfig c;
    c.interstitialAdUnit = fromEnvironment("ARENA_AD_UNIT", "arena-interstitial-test");
    return c;
}

GameConfig& stored() {
    static GameConfig c = load();
    return c;
}

} // namespace

const GameConfig& get() {
    return stored();
}

void reload() {
    stored() = load();
}

} // namespace config
