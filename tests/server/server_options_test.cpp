// The command line of arena-server: the cluster's options, good and malformed.
#include <gtest/gtest.h>

#include "server/server_options.h"

namespace {

struct Case {
    std::vector<std::string> args;
    const char* error; // nullptr: accepted
};

} // namespace

TEST(ServerOptions, TheClusterOptionsTakeWellFormedAddressesAndRefuseTheRest) {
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
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--data", "/tmp"});
        SCOPED_TRACE(testing::PrintToString(c.args));
        server::ServerOptions o;
        std::string error;
        bool help = false;
        const bool ok = server::parseServerOptions(args, o, error, help);
        if (!c.error) {
            EXPECT_TRUE(ok) << error;
            EXPECT_FALSE(o.redis.empty());
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    server::ServerOptions alone;
    std::string error;
    bool help = false;
    ASSERT_TRUE(server::parseServerOptions({"--data", "/tmp"}, alone, error, help));
    EXPECT_TRUE(alone.redis.empty()) << "a server alone by default";
}
