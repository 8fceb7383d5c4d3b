/*
 * Builds the settings from environment variables and fallbacks at first use and keeps them in one
 * object. Reloading assigns into that same object, so a reference from get() stays valid but its
 * values change under the holder.
 */
#include "core/game_config.h"

#include <cstdlib>
#include <string>

#include "core/local_server.h"
#include "platform/engine/log.h"
#include "scores/protocol/leaderboard_request.h"

namespace config {
namespace {

// A variable set to an empty text counts as unset, so emptying a URL variable does not switch off
// the local default.
std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

bool localServerByDefault = false;

// ARENA_LOCAL_SERVER_PORT, the port ./arena starts the local server on, when it is one.
int localServerPort() {
    const char* text = std::getenv("ARENA_LOCAL_SERVER_PORT");
    if (!text || !*text) {
        return local_server::kPort;
    }
    long port = 0;
    for (const char* c = text; *c; ++c) {
        // Testing the value before it grows keeps it from overflowing: it never passes 655359. A
        // five-digit 70000 leaves the loop whole and is refused by the range check below.
        if (*c < '0' || *c > '9' || port > 65535) {
            port = 0;
            break;
        }
        port = port * 10 + (*c - '0');
    }
    if (port < 1 || port > 65535) {
        engine::logWarning(std::string("config: ARENA_LOCAL_SERVER_PORT is not a port (\"") + text +
                           "\"); the local server is taken to be on " +
                           std::to_string(local_server::kPort));
        return local_server::kPort;
    }
    return static_cast<int>(port);
}

GameConfig load() {
    GameConfig c;
    c.interstitialAdUnit = fromEnvironment("ARENA_AD_UNIT", "arena-interstitial-test");
    // Unset, the game's own server on this machine, as ./arena starts it, for the game a
    // player starts; none for everything else.
    std::string local;
    if (localServerByDefault) {
        local = "http://127.0.0.1:" + std::to_string(localServerPort());
    }
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // its text to be copied into the result.
    c.leaderboardUrl = fromEnvironment(
        "ARENA_LEADERBOARD_URL",
        local.empty() ? "" : (local + std::string(leaderboard::kScriptPath) + "?").c_str());
    c.leaderboardSecret = fromEnvironment("ARENA_LEADERBOARD_SECRET", local_server::kDefaultSecret);
    c.scoreUrl = fromEnvironment("ARENA_SCORE_URL",
                                 local.empty() ? "" : (local + "/save.php?score=").c_str());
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

void useLocalServerByDefault() {
    // The flag must be set before the reload, which reads it; reloading makes it count even if the
    // settings were already read.
    localServerByDefault = true;
    reload();
}

} // namespace config
