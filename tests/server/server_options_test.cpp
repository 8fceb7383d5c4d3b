// The command line of arena-server: the cluster's options, good and malformed.
#include <gtest/gtest.h>

#include "server/server_options.h"

namespace {

// One command line and a fragment of the message expected when it is refused. A fragment leaves
// the rest of the wording free to change.
struct Case {
    std::vector<std::string> args;
    const char* error; // nullptr: accepted
};

// The options given, with a data folder, parsed: whether they were taken, and why not.
bool parse(std::vector<std::string> args, server::ServerOptions& o, std::string& error) {
    // The folder goes in front, so an option under test that lacks its value, such as a lone
    // --redis, stays last with nothing after it to be taken for one. The list is a copy, and the
    // caller's row is unchanged.
    args.insert(args.begin(), {"--data", "/tmp"});
    bool help = false;
    return server::parseServerOptions(args, o, error, help);
}

} // namespace

TEST(ServerOptions, TheClusterOptionsTakeWellFormedAddressesAndRefuseTheRest) {
    // Ports are tried just outside their range, at 0 and 65536. An IPv6 host needs brackets,
    // because in ::1:6379 the colon before the port looks like those of the address. Region and
    // public address are refused without --redis.
    const Case cases[] = {
        {{"--redis", "127.0.0.1:6379"}, nullptr},
        {{"--redis", "[::1]:6379"}, nullptr},
        {{"--redis", "redis.internal:7000", "--region", "eu"}, nullptr},
        {{"--redis", "unix:/run/redis/redis.sock"}, nullptr},
        {{"--redis", "127.0.0.1:6379", "--public-address", "wss://a.example:8787/rooms"}, nullptr},
        {{"--redis", "127.0.0.1:6379", "--public-address", "ws://10.0.0.2:8787/rooms"}, nullptr},
        {{"--redis", "127.0.0.1"}, "HOST:PORT"},
        {{"--redis", "127.0.0.1:0"}, "port"},
        {{"--redis", "127.0.0.1:65536"}, "port"},
        {{"--redis", "127.0.0.1:63x9"}, "port"},
        {{"--redis", "::1:6379"}, "brackets"},
        {{"--redis", "[::1:6379"}, "bracket"},
        {{"--redis", "unix:relative.sock"}, "absolute"},
        {{"--redis", ":6379"}, "HOST:PORT"},
        {{"--redis", "a b:6379"}, "host"},
        {{"--redis", "127.0.0.1:6379", "--public-address", "http://a:1/rooms"}, "ws://"},
        {{"--redis", "127.0.0.1:6379", "--public-address", "ws://:1/rooms"}, "ws://"},
        {{"--redis", "127.0.0.1:6379", "--public-address", "ws://a:99999/rooms"}, "ws://"},
        {{"--redis", "127.0.0.1:6379", "--region", ""}, "region"},
        {{"--public-address", "ws://a:1/rooms"}, "goes with --redis"},
        {{"--region", "eu"}, "goes with --redis"},
        {{"--redis"}, "needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Fresh options for each row, so nothing set by an earlier one can make a later one pass.
        server::ServerOptions o;
        std::string error;
        const bool ok = parse(c.args, o, error);
        if (!c.error) {
            EXPECT_TRUE(ok) << error;
            // Every accepted row gives --redis, so the address must have been stored, not just let
            // through.
            EXPECT_FALSE(o.redis.empty());
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // Parsed without the helper, to show that a data folder is all a server needs.
    server::ServerOptions alone;
    std::string error;
    bool help = false;
    ASSERT_TRUE(server::parseServerOptions({"--data", "/tmp"}, alone, error, help));
    EXPECT_TRUE(alone.redis.empty()) << "a server alone by default";
}

TEST(ServerOptions, TheConnectionCapsHaveSafeDefaultsAndTakeWholeNumbers) {
    struct CapCase {
        std::vector<std::string> args;
        int total, perAddress; // what they give, or
        const char* error;     // why they are refused
    };
    // The first row pins the defaults, 10000 and 64, and rows that set one cap expect the other at
    // its default. Zero is allowed per address but not in total. The caps are not held against
    // each other: 8 per address passes with a total of 1.
    const CapCase cases[] = {
        {{}, 10000, 64, nullptr},
        {{"--max-connections", "500"}, 500, 64, nullptr},
        {{"--max-connections-per-address", "0"}, 10000, 0, nullptr},
        {{"--max-connections-per-address", "8", "--max-connections", "1"}, 1, 8, nullptr},
        {{"--max-connections", "0"}, 0, 0, "from 1"},
        {{"--max-connections", "-5"}, 0, 0, "from 1"},
        {{"--max-connections", "many"}, 0, 0, "from 1"},
        {{"--max-connections-per-address", "-1"}, 0, 0, "from 0"},
        {{"--max-connections-per-address"}, 0, 0, "needs a value"},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        server::ServerOptions o;
        std::string error;
        const bool ok = parse(c.args, o, error);
        if (!c.error) {
            // An ASSERT, because after a refusal the caps compared below would mean nothing.
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(o.maxConnections, c.total);
            EXPECT_EQ(o.maxConnectionsPerAddress, c.perAddress);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}
