// arena-server: the game's leaderboard and score service (see server/server_options.h).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/log.h"
#include "server/server_options.h"

int main(int argc, char** argv) {
    // One log for the process: the room hosts' lines and the server's own, each tagged with
    // its part, on stderr and named for this program (the keepers' lines come beside them).
    engine::setLogSink([](engine::LogLevel level, std::string_view text) {
        const std::string_view prefix = engine::levelPrefix(level);
        std::fprintf(stderr, "arena-server: %.*s%.*s\n", static_cast<int>(prefix.size()),
                     prefix.data(), static_cast<int>(text.size()), text.data());
    });
    std::vector<std::string> args(argv + 1, argv + argc);
    server::ServerOptions options;
    std::string error;
    bool help = false;
    if (!server::parseServerOptions(args, options, error, help)) {
        std::fprintf(stderr, "arena-server: %s\n%s", error.c_str(), server::serverUsage());
        return 2;
    }
    if (help) {
        std::fputs(server::serverUsage(), stdout);
        return 0;
    }
    return server::runServer(options);
}
