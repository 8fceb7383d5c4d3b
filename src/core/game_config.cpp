#include "core/game_config.h"

#include <cstdlib>
#include <string>

#include "core/local_server.h"
#include "scores/protocol/leaderboard_request.h"

namespace config {
namespace {

std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

GameConfig load() {
    GameConfig c;
    c.interstitialAdUnit = fromEnvironment("ARENA_AD_UNIT", "arena-interstitial-test");
    // By default the game's own server on this machine, as ./arena starts it.
    const std::string local = "http://127.0.0.1:" + std::to_string(local_server::kPort);
    c.leaderboardUrl = fromEnvironment(
        "ARENA_LEADERBOARD_URL", (local + std::string(leaderboard::kScriptPath) + "?").c_str());
    c.leaderboardSecret = fromEnvironment("ARENA_LEADERBOARD_SECRET", local_server::kDefaultSecret);
    c.scoreUrl = fromEnvironment("ARENA_SCORE_URL", (local + "/save.php?score=").c_str());
    c.androidStoreUrl = fromEnvironment("ARENA_STORE_ANDROID", "");
    c.iosStoreUrl = fromEnvironment("ARENA_STORE_IOS", "");
    c.roomServer = fromEnvironment("ARENA_ROOM_SERVER", "");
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
