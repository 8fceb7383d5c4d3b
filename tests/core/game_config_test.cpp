// Where the game's scores go when no setting names a server: nowhere, until the game a player
// starts asks for the local server (on ARENA_LOCAL_SERVER_PORT when that is a port).
#include <gtest/gtest.h>

#include <string>

#include "core/game_config.h"
#include "platform/engine/log.h"
#include "support/scoped_env.h"

namespace {

// One test, in this order: the choice of the local server holds for the rest of the process.
TEST(GameConfig, ScoresGoNowhereUnsetUntilTheLocalServerIsChosen) {
    const test_support::ScopedEnv env{{"ARENA_LEADERBOARD_URL", nullptr},
                                      {"ARENA_SCORE_URL", nullptr},
                                      {"ARENA_LOCAL_SERVER_PORT", nullptr}};
    config::reload();
    EXPECT_EQ(config::get().leaderboardUrl, "");
    EXPECT_EQ(config::get().scoreUrl, "");
    {
        const test_support::ScopedEnv named{
            {"ARENA_SCORE_URL", "https://scores.example/save.php?score="}};
        config::reload();
        EXPECT_EQ(config::get().leaderboardUrl, "");
        EXPECT_EQ(config::get().scoreUrl, "https://scores.example/save.php?score=");
    }

    config::useLocalServerByDefault();
    EXPECT_EQ(config::get().leaderboardUrl, "http://127.0.0.1:8787/leaderboard_game/addscore.php?");
    EXPECT_EQ(config::get().scoreUrl, "http://127.0.0.1:8787/save.php?score=");

    struct Case {
        const char* port;
        const char* expected;
        bool warned;
    };
    const Case cases[] = {
        {"9123", "9123", false}, {"1", "1", false},       {"65535", "65535", false},
        {"0", "8787", true},     {"65536", "8787", true}, {"99999999999999999999", "8787", true},
        {"-1", "8787", true},    {"80x", "8787", true},   {" 80", "8787", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const test_support::ScopedEnv port{{"ARENA_LOCAL_SERVER_PORT", c.port}};
        engine::LogCapture log;
        config::reload();
        EXPECT_EQ(config::get().scoreUrl,
                  std::string("http://127.0.0.1:") + c.expected + "/save.php?score=");
        EXPECT_EQ(log.lines().size(), c.warned ? 1u : 0u);
    }
    config::reload();
}

} // namespace
