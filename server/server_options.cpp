/*
 * Turns the command line and the environment into a filled ServerOptions, or into an error text
 * for the user. Each option's own value is checked as the loop reads it; rules between options and
 * the default data folder wait until the loop has ended, so the order of the arguments doesn't
 * matter to them. The Redis password, the metrics token, the score secret and the page settings
 * come from the environment alone and are read last, so a call that fails or asks for help returns
 * without them.
 */
#include "server/server_options.h"

#include <cstdlib>

#include "core/local_server.h"
#include "platform/net/net_messages.h"
#include "platform/net/socket_link.h"
#include "server/http/query.h"
#include "server/rooms/redis_address.h"

namespace server {
namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers test only
// for empty.
std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string defaultDataDir() {
    const std::string xdg = environment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over and HOME is tried, as the XDG rules accept absolute
    // paths only: "data" is ignored, "/srv/data" gives "/srv/data/arena/server".
    if (!xdg.empty() && xdg.front() == '/') {
        return xdg + "/arena/server";
    }
    const std::string home = environment("HOME");
    return home.empty() ? std::string() : home + "/.local/share/arena/server";
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. parseServerOptions looks up each of these names in the environment, so a name added
// here reaches pageSettings with no other change there.
const std::vector<std::string>& pageSettingNames() {
    static const std::vector<std::string> names{
        "ARENA_ROOM_SERVER", "ARENA_LEADERBOARD_URL", "ARENA_SCORE_URL",
        "ARENA_AD_UNIT",     "ARENA_STORE_ANDROID",   "ARENA_STORE_IOS",
    };
    return names;
}

const char* serverUsage() {
    return "usage: arena-server [--port N] [--bind ADDRESS] [--http] [--cert FILE --key FILE]\n"
           "                    [--data DIR] [--postgres CONNINFO] [--rate-limit N] "
           "[--threads N]\n"
           "                    [--room-workers N] [--keepers N] [--rooms-per-keeper N] "
           "[--keeper PROGRAM]\n"
           "                    [--keeper-wait S] [--rooms-per-address N]\n"
           "                    [--redis HOST:PORT|unix:PATH] [--public-address "
           "ws[s]://HOST:PORT/rooms]\n"
           "                    [--region R] [--max-connections N] "
           "[--max-connections-per-address N]\n"
           "                    [--web DIR] [--drain-seconds N]\n"
           "  serves the leaderboard (/leaderboard_game/addscore.php), the match scores\n"
           "  (/save.php) and the rooms (a WebSocket at /rooms); ARENA_LEADERBOARD_SECRET is\n"
           "  the shared secret of score posts, ARENA_SERVER_POSTGRES a PostgreSQL connection\n"
           "  string (else SQLite in --data); with --redis the server is one of a cluster\n"
           "  that shares its room directory in Redis (ARENA_REDIS_PASSWORD its password);\n"
           "  --web serves the built web game at / with a config.js for the page's own\n"
           "  address; /healthz and /metrics are for operators (ARENA_METRICS_TOKEN, else\n"
           "  this machine only); SIGTERM drains: rooms in play finish for up to\n"
           "  --drain-seconds (30), a second signal ends it at once\n";
}

// Options that aren't given leave their fields as the caller had them, apart from those set here
// from the environment or a constant. On false, out may be partly filled, since each option is
// stored as soon as it is read. An option given twice keeps its last value.
bool parseServerOptions(const std::vector<std::string>& args, ServerOptions& out,
                        std::string& error, bool& help) {
    help = false;
    out.port = static_cast<unsigned short>(local_server::kPort);
    // Read before the loop so that --postgres, when given, replaces it.
    out.postgres = environment("ARENA_SERVER_POSTGRES");
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help ends the parsing at once: later arguments aren't looked at, but an error in an
        // earlier one has already returned false.
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        }
        // Handled before the check for a value, because it takes none and may stand last.
        if (a == "--http") {
            out.http = true;
            continue;
        }
        // An unknown name in last place also ends here, reported as lacking a value; with another
        // argument after it, it reaches the unknown option branch.
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        // Stepping i consumes the value, so the loop's own step lands on the next option: for
        // "--port 9000 --http", i goes from 0 to 1 here and to 2 at the top.
        const std::string& v = args[++i];
        if (a == "--port") {
            // The upper bound is the largest 16-bit port, so the cast to unsigned short below
            // loses nothing; 0 is allowed and leaves the choice of a port to the system.
            const auto n = wholeNumber(v, 0, 65535);
            if (!n) {
                error = "--port wants a port number, not \"" + v + "\"";
                return false;
            }
            out.port = static_cast<unsigned short>(*n);
        } else if (a == "--bind") {
            out.bind = v;
        } else if (a == "--cert") {
            out.certFile = v;
        } else if (a == "--key") {
            out.keyFile = v;
        } else if (a == "--data") {
            out.dataDir = v;
        } else if (a == "--postgres") {
            out.postgres = v;
        } else if (a == "--rate-limit") {
            // Zero is a valid value, meaning no limit, so the test below asks whether n holds a
            // number, not whether that number is nonzero.
            const auto n = wholeNumber(v, 0, 1000000);
            if (!n) {
                error = "--rate-limit wants a whole number of requests per second";
                return false;
            }
            out.rateLimit = static_cast<double>(*n);
        } else if (a == "--threads") {
            const auto n = wholeNumber(v, 1, 256);
            if (!n) {
                error = "--threads wants a number from 1 to 256";
                return false;
            }
            out.threads = static_cast<int>(*n);
        } else if (a == "--max-connections") {
            const auto n = wholeNumber(v, 1, 1000000);
            if (!n) {
                error = "--max-connections wants a number from 1 to 1000000";
                return false;
            }
            out.maxConnections = static_cast<int>(*n);
        } else if (a == "--max-connections-per-address") {
            const auto n = wholeNumber(v, 0, 1000000);
            if (!n) {
                error = "--max-connections-per-address wants a number from 0 (no cap) to 1000000";
                return false;
            }
            out.maxConnectionsPerAddress = static_cast<int>(*n);
        } else if (a == "--room-workers") {
            const auto n = wholeNumber(v, 1, 256);
            if (!n) {
                error = "--room-workers wants a number from 1 to 256";
                return false;
            }
            out.roomWorkers = static_cast<int>(*n);
        } else if (a == "--keepers") {
            const auto n = wholeNumber(v, 0, 256);
            if (!n) {
                error = "--keepers wants a number from 0 to 256";
                return false;
            }
            out.keepers = static_cast<int>(*n);
        } else if (a == "--rooms-per-keeper") {
            const auto n = wholeNumber(v, 1, 1000);
            if (!n) {
                error = "--rooms-per-keeper wants a number from 1 to 1000";
                return false;
            }
            out.roomsPerKeeper = static_cast<int>(*n);
        } else if (a == "--keeper") {
            out.keeperProgram = v;
        } else if (a == "--keeper-wait") {
            const auto n = wholeNumber(v, 1, 120);
            if (!n) {
                error = "--keeper-wait wants a number of seconds from 1 to 120";
                return false;
            }
            out.keeperWaitSeconds = static_cast<double>(*n);
        } else if (a == "--rooms-per-address") {
            const auto n = wholeNumber(v, 0, 100000);
            if (!n) {
                error = "--rooms-per-address wants a whole number of rooms a minute";
                return false;
            }
            out.roomsPerAddressPerMinute = static_cast<double>(*n);
        } else if (a == "--redis") {
            // The parse only checks the form here; the text itself is stored, and why carries the
            // parser's reason into the message.
            std::string why;
            if (!parseRedisAddress(v, why)) {
                error = "--redis: " + why;
                return false;
            }
            out.redis = v;
        } else if (a == "--public-address") {
            const auto address = net::parseSocketAddress(v);
            if (!address || (v.rfind("ws://", 0) != 0 && v.rfind("wss://", 0) != 0) ||
                v.size() > net::wire::kMaxText) {
                error = "--public-address wants ws://HOST:PORT/rooms or wss://HOST:PORT/rooms, "
                        "not \"" +
                        v + "\"";
                return false;
            }
            out.publicAddress = v;
        } else if (a == "--web") {
            if (v.empty()) {
                error = "--web wants the folder of the built web game";
                return false;
            }
            out.webDir = v;
        } else if (a == "--drain-seconds") {
            const auto n = wholeNumber(v, 0, 3600);
            if (!n) {
                error = "--drain-seconds wants a number of seconds from 0 to 3600";
                return false;
            }
            out.drainSeconds = static_cast<int>(*n);
        } else if (a == "--region") {
            if (v.empty() || v.size() > net::wire::kMaxName) {
                error = "--region wants a region name (eu, us, asia...)";
                return false;
            }
            out.region = v;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    // Unequal emptiness means that exactly one of the two was given; both or neither pass.
    if (out.certFile.empty() != out.keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    if (out.redis.empty() && (!out.publicAddress.empty() || !out.region.empty())) {
        // When both options were given without --redis, the message names --region.
        error = std::string(out.region.empty() ? "--public-address" : "--region") +
                " goes with --redis (a server of a cluster)";
        return false;
    }
    // An empty --data value is treated like a missing one and gets the default folder.
    if (out.dataDir.empty()) {
        out.dataDir = defaultDataDir();
        if (out.dataDir.empty()) {
            error = "no data folder: set HOME or XDG_DATA_HOME, or give --data";
            return false;
        }
    }
    out.redisPassword = environment("ARENA_REDIS_PASSWORD");
    out.metricsToken = environment("ARENA_METRICS_TOKEN");
    // Cleared so that parsing into the same struct again doesn't list a setting twice.
    out.pageSettings.clear();
    for (const std::string& name : pageSettingNames()) {
        const std::string value = environment(name.c_str());
        if (!value.empty()) {
            out.pageSettings.emplace_back(name, value);
        }
    }
    out.secret = environment("ARENA_LEADERBOARD_SECRET");
    // Recorded before the fallback fills secret, since afterwards the two cases look alike.
    out.defaultSecret = out.secret.empty();
    if (out.defaultSecret) {
        out.secret = local_server::kDefaultSecret;
    }
    return true;
}

} // namespace server
