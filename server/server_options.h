// The command line and environment of arena-server.
//   --port N           port to listen on (default 8787; 0 picks a free one)
//   --bind ADDRESS     address to listen on (default 127.0.0.1)
//   --http             plain HTTP instead of HTTPS (local development)
//   --cert F --key F   the certificate chain and private key (PEM) for HTTPS; without them a
//                      certificate for localhost is made in the data folder
//   --data DIR         data folder (default $XDG_DATA_HOME/arena/server, else
//                      ~/.local/share/arena/server): the SQLite file and the local certificate
//   --postgres INFO    store scores in PostgreSQL (a libpq connection string); the
//                      environment's ARENA_SERVER_POSTGRES does the same without showing it
//                      in the process list
//   --rate-limit N     requests per second and address (default 5, bursts of 20; 0: none)
//   --threads N        threads serving connections (default: one per core)
//   --max-connections N  connections held at once (default 10000, and never more than the
//                      open-files limit leaves); past it a new connection is closed at once
//   --max-connections-per-address N  connections one address may hold (default 64; 0: no cap)
//   --room-workers N   threads the rooms are spread over (default: one per core)
//   --keepers N        at most N room keeper processes (default 4; 0: rooms without keepers)
//   --rooms-per-keeper N  rooms one keeper process keeps (default 25)
//   --keeper PROGRAM   the room keeper program (default: arena-keeper beside this program)
//   --keeper-wait S    how long a new room waits for a keeper before it is refused its
//                      players (default 10 s)
//   --rooms-per-address N  rooms the clients of one address may make a minute (default 10,
//                      at most 5 of them at once; 0: no bound)
//   --redis ADDRESS    one of a cluster: the room directory is shared in Redis at HOST:PORT
//                      or unix:/path/redis.sock (default: this server alone, in memory)
//   --public-address ws[s]://HOST:PORT/rooms  what clients sent here by the other servers
//                      connect to (default: from --bind and --port, ws with --http)
//   --region R         this server takes rooms of region R only (default: of every region)
//   --web DIR          serves the built web game in DIR at "/" (index.html, arena.js,
//                      arena.wasm...), with a config.js of its own for the page's origin
//                      (default: no web game)
//   --drain-seconds N  on SIGTERM or SIGINT, how long rooms in play may finish (default 30)
// ARENA_LEADERBOARD_SECRET is the shared secret of score posts; ARENA_REDIS_PASSWORD the
// password of the cluster's Redis, when it has one; ARENA_METRICS_TOKEN the token /metrics
// asks for (without it /metrics answers this machine only). The page's settings
// (ARENA_ROOM_SERVER, ARENA_LEADERBOARD_URL, ARENA_SCORE_URL, ARENA_AD_UNIT,
// ARENA_STORE_ANDROID, ARENA_STORE_IOS) in the environment go into its config.js in place of
// the served origin's own addresses.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace server {

struct ServerOptions {
    unsigned short port = 8787;
    std::string bind = "127.0.0.1";
    bool http = false;
    std::string certFile, keyFile;
    std::string dataDir;
    std::string postgres;
    double rateLimit = 5;
    int threads = 0;
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 64;
    int roomWorkers = 0;
    int keepers = 4;
    int roomsPerKeeper = 25;
    std::string keeperProgram;
    double keeperWaitSeconds = 10;
    double roomsPerAddressPerMinute = 10;
    std::string redis; // empty: the room directory in memory
    std::string redisPassword;
    std::string publicAddress;
    std::string region;
    std::string secret;
    bool defaultSecret = true; // no ARENA_LEADERBOARD_SECRET in the environment
    std::string webDir;        // empty: no web game
    int drainSeconds = 30;
    std::string metricsToken; // empty: /metrics for this machine only
    // The page's settings from the environment, by name, for its config.js.
    std::vector<std::pair<std::string, std::string>> pageSettings;
};

// The names of the page's settings a deployment may set in the server's environment.
const std::vector<std::string>& pageSettingNames();

// Fills `out` from the arguments (without the program name) and the environment; false with
// the reason in `error`. `help` is set for --help.
bool parseServerOptions(const std::vector<std::string>& args, ServerOptions& out,
                        std::string& error, bool& help);
const char* serverUsage();

// The program: opens the store, listens and serves until SIGINT or SIGTERM. The exit code.
int runServer(const ServerOptions& options);

} // namespace server
