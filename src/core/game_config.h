// The deployment settings of the game: values left to whoever deploys it, never literals in
// game code. Each comes from an environment variable (ARENA_AD_UNIT, ...) when set, else from
// the default below; the web build's host page hands the same names to the program through
// its config object. (The settings store holds only the game's own stored keys.)
#pragma once

#include <string>

namespace config {

struct GameConfig {
    std::string interstitialAdUnit; // ARENA_AD_UNIT
    // ARENA_LEADERBOARD_URL: the leaderboard script, up to and including "addscore.php?".
    // Empty: there is none, and nothing is sent.
    std::string leaderboardUrl;
    // ARENA_LEADERBOARD_SECRET: the 3-character shared secret of score posts; never logged.
    std::string leaderboardSecret;
    // ARENA_SCORE_URL: the score server, up to and including "/save.php?score=". Empty: there
    // is none, and nothing is sent.
    std::string scoreUrl;
    // The game's store pages, opened by the rating button; empty until a deployer sets them,
    // and then the button is not shown.
    std::string androidStoreUrl; // ARENA_STORE_ANDROID
    std::string iosStoreUrl;     // ARENA_STORE_IOS
    // ARENA_ROOM_SERVER: the room server a client plays online at ("ws://..." or "wss://...").
    // Empty (the default): the game is offline, as the lobby configures it.
    std::string roomServer;
};

const GameConfig& get();
// Reads the environment again (tests).
void reload();

// Where the leaderboard and the score server are when no setting names them. By default
// nowhere: the headless tool, the room keepers, the tests, the benchmarks and screenshot runs
// reach only the servers a setting points them at. The game a player starts calls this before
// anything reads the settings, so that its leaderboard works on a fresh machine: the game's own
// server on this machine (127.0.0.1, port ARENA_LOCAL_SERVER_PORT, else 8787), as ./arena
// starts it.
void useLocalServerByDefault();

} // namespace config
