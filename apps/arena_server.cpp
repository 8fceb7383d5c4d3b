// arena-server: the game's leaderboard and score service (see server/server_options.h).
#include <cstdio>
#include <string>
#include <vector>

#include "server/server_options.h"

int main(int argc, char** argv) {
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
