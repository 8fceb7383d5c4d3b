// The page's config.js as the server makes it: the rooms, the leaderboard and the score server
// at the origin the page came from, the environment's settings in their place, the secret only
// when it is a deployment's own, and nothing from a request's Host that is not a host.
#include "server/page_config.h"

#include <gtest/gtest.h>

namespace {

using server::PageConfig;
using server::PageConfigDef;

TEST(PageConfig, PointsTheGameAtTheOriginThePageCameFrom) {
    // The fallback address has no part in this script, because the Host given to script() is
    // usable.
    const PageConfig plain(PageConfigDef{.tls = false, .fallback = "127.0.0.1:8787"});
    const std::string http = plain.script("192.168.1.20:8787");
    EXPECT_NE(http.find("ARENA_ROOM_SERVER: \"ws://192.168.1.20:8787/rooms\""), std::string::npos)
        << http;
    EXPECT_NE(http.find("ARENA_LEADERBOARD_URL: "
                        "\"http://192.168.1.20:8787/leaderboard_game/addscore.php?\""),
              std::string::npos)
        << http;
    EXPECT_NE(http.find("ARENA_SCORE_URL: \"http://192.168.1.20:8787/save.php?score=\""),
              std::string::npos)
        << http;
    EXPECT_EQ(http.find("ARENA_LEADERBOARD_SECRET"), std::string::npos)
        << "the built-in secret, which the game knows, is not repeated";
    EXPECT_NE(http.find("\nwindow.arenaConfig = {\n"), std::string::npos) << http;

    // tls changes both schemes together, ws to wss and http to https. A page loaded over https may
    // not open plain ws connections.
    const PageConfig secure(PageConfigDef{.tls = true, .fallback = "x:1", .secret = "k9z"});
    const std::string https = secure.script("arena.example:443");
    EXPECT_NE(https.find("\"wss://arena.example:443/rooms\""), std::string::npos) << https;
    EXPECT_NE(https.find("\"https://arena.example:443/save.php?score=\""), std::string::npos);
    EXPECT_NE(https.find("ARENA_LEADERBOARD_SECRET: \"k9z\""), std::string::npos)
        << "a deployment's secret goes to its pages, which sign their posts with it";
    // An IPv6 host keeps its brackets, without which its colons could not be told from the port's.
    // A host without a port gets none added.
    EXPECT_NE(secure.script("[::1]:8787").find("\"wss://[::1]:8787/rooms\""), std::string::npos);
    EXPECT_NE(secure.script("arena.example").find("\"wss://arena.example/rooms\""),
              std::string::npos);
}

TEST(PageConfig, TheEnvironmentsSettingsTakeThePlaceOfTheOrigins) {
    // One setting replaces a value the page would get anyway, the other adds a name it would not
    // have.
    const PageConfig config(
        PageConfigDef{.tls = false,
                      .fallback = "h:1",
                      .settings = {{"ARENA_ROOM_SERVER", "wss://rooms.example/rooms"},
                                   {"ARENA_AD_UNIT", "unit-7"}}});
    const std::string script = config.script("127.0.0.1:8787");
    EXPECT_NE(script.find("ARENA_ROOM_SERVER: \"wss://rooms.example/rooms\""), std::string::npos)
        << script;
    // The origin's own address must be gone, not just followed by the new one.
    EXPECT_EQ(script.find("ws://127.0.0.1:8787/rooms"), std::string::npos) << script;
    EXPECT_NE(script.find("ARENA_AD_UNIT: \"unit-7\""), std::string::npos);
    EXPECT_NE(script.find("ARENA_SCORE_URL: \"http://127.0.0.1:8787/save.php?score=\""),
              std::string::npos)
        << "what the environment does not set stays the origin's";
}

TEST(PageConfig, AHostHeaderThatIsNoHostGivesTheServersOwnAddress) {
    // A host is a name or a bracketed IPv6 address, with an optional port. The port needs at least
    // one digit, so "a:" and "[::1]:" fail, and six digits are too many. Characters that have no
    // place in a host are refused outright, not escaped, since the value becomes part of a script.
    const std::pair<const char*, bool> hosts[] = {
        {"127.0.0.1:8787", true},
        {"arena.example", true},
        {"my-box.local:80", true},
        {"[::1]:8787", true},
        {"[fe80::1]", true},
        {"", false},
        {"a:b", false},
        {"a:", false},
        {":80", false},
        {"a:123456", false},
        {"[::1", false},
        {"[::1]x", false},
        {"[::1]:", false},
        {"evil\"};alert(1);//", false},
        {"a b", false},
        {"host/path", false},
        {"host\n", false},
        {"<script>", false},
    };
    const PageConfig config(PageConfigDef{.tls = false, .fallback = "10.0.0.1:8787"});
    for (const auto& [host, usable] : hosts) {
        EXPECT_EQ(server::usableHost(host), usable) << host;
        const std::string script = config.script(host);
        // Both sides are booleans: the fallback address must be in the script exactly when the
        // host was not usable.
        EXPECT_EQ(script.find("ws://10.0.0.1:8787/rooms") != std::string::npos, !usable) << host;
        EXPECT_EQ(script.find("alert"), std::string::npos) << script;
    }
}

TEST(PageConfig, TextGoesIntoTheScriptAsAStringLiteralAndNothingMore) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nend", "\"line\\u000aend\""},
        {"</script>", "\"\\u003c/script\\u003e\""},
        {"a&b", "\"a\\u0026b\""},
        {"\xe2\x80\xa8", "\"\\u2028\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const auto& [text, literal] : cases) {
        EXPECT_EQ(server::javascriptString(text), literal) << text;
    }
}

TEST(PageConfig, TheScriptIsRevalidatedAtEachLoadByItsTag) {
    const PageConfig config(PageConfigDef{.tls = false, .fallback = "h:1"});
    server::HttpRequest request;
    request.method = "GET";
    // Host has to stay the first header, as the last step changes it by its index.
    request.headers = {{"Host", "127.0.0.1:9"}};
    const server::HttpResponse first = config.serve(request);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.contentType, "text/javascript; charset=utf-8");
    EXPECT_EQ(first.header("Cache-Control"), "no-cache");
    request.headers.emplace_back("If-None-Match", std::string(first.header("ETag")));
    EXPECT_EQ(config.serve(request).status, 304);
    request.headers[0].second = "127.0.0.1:10"; // another origin: another script
    // The request still carries the first script's tag. The new port changes the addresses in the
    // script and with them its tag, so the old one no longer matches and the full script is sent.
    EXPECT_EQ(config.serve(request).status, 200);
}

} // namespace
