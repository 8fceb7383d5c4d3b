// The headless tool: plays without a window, as fast as the machine allows, with a scripted
// pilot steering the player's vehicle, and reports what happened: S seconds of game time
// through the player's deaths and the scenes between matches, or (--until-death) the first
// match only. With --json standard output carries one JSON object and nothing else. With
// --online it plays in the rooms of a room server, in real time, from the lobby as a player
// does, and on through lost connections: the lobby reconnects and the pilot plays again.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "balance/balance.h"
#include "core/game_config.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/http/http_client.h"
#include "platform/net/network_service.h"
#include "tools/command_line.h"
#include "tools/match_runner.h"
#include "tools/match_stats.h"
#include "tools/read_only_settings.h"
#include "workshop/workshop_controller.h"

namespace {

constexpr std::uint64_t kMaxSeed = std::numeric_limits<std::uint64_t>::max();
constexpr double kMaxSeconds = 86400;

struct Options {
    double seconds = 60;
    std::uint64_t seed = 1;
    int fps = 60;
    bool json = false;
    bool untilDeath = false;
    int bots = -1;
    int pickups = -1;
    std::string scene = std::string(names::scenes::room_game);
    std::string online; // a room server: the first match is played there, in real time
    std::string region = "eu";
    bool events = false;     // JSON lines as things happen, before the closing object
    bool postScores = false; // to the local server, where no setting names a server
    std::string settings;    // a settings file to play with, read only; empty: none
};

// What the tool hears of the connection from the network service's events: the cause of the
// last connection that could not be made, of a connection that went without the tool asking,
// the server a join was sent on to, and the connections made again after one was lost.
struct Heard {
    std::string connectFailedCause;
    int connectFailures = 0;
    std::string lostCause;
    int lost = 0;       // connections that went without the tool asking
    int reconnects = 0; // connections made after one was lost
    bool lostSinceConnected = false;
    std::string redirectedTo; // the server a join was sent on to (a room of another server)

    void hear(const net::NetworkEvent& e) {
        using Kind = net::NetworkEvent::Kind;
        if (e.kind == Kind::ConnectFailed) {
            connectFailedCause = net::causeName(e.cause);
            ++connectFailures;
        } else if (e.kind == Kind::Disconnected && !e.byThisClient) {
            lostCause = net::causeName(e.cause);
            ++lost;
            lostSinceConnected = true;
        } else if (e.kind == Kind::Redirected) {
            redirectedTo = e.address;
        } else if (e.kind == Kind::Connected) {
            // A new connection: the server it reaches is the one it asked, until redirected.
            redirectedTo.clear();
            if (lostSinceConnected) {
                ++reconnects;
                lostSinceConnected = false;
            }
        }
    }
};
Heard heard;

// SIGINT or SIGTERM: the run ends at the end of its frame as if its time were up, with its
// report (a test ends an online player so when it has seen what it waits for).
volatile std::sig_atomic_t stopAsked = 0;
extern "C" void askToStop(int) {
    stopAsked = 1;
}

[[noreturn]] void usage(int code) {
    std::fprintf(
        code ? stderr : stdout,
        "usage: arena sim [--seconds S] [--seed N] [--fps F] [--json] [--until-death] [--bots N]\n"
        "                 [--pickups N] [--scene NAME] [--online ADDRESS [--region R]]\n"
        "                 [--post-scores] [--settings FILE]\n"
        "  plays S seconds of game time headless (fixed frame time 1/F s) with a scripted pilot,\n"
        "  through the player's deaths and into the next matches, and reports what happened\n"
        "  --until-death      stop when the first match ends instead\n"
        "  --bots, --pickups  replace the arena's hero and pickup targets (benchmarks only)\n"
        "  --scene NAME       runs that scene instead of the match (room_craft: the workshop)\n"
        "  --online ADDRESS   plays in the rooms of that server (ws://HOST:PORT/rooms or\n"
        "                     wss://...) in real time for S seconds, from the lobby and on\n"
        "                     through lost connections (the lobby reconnects); the region\n"
        "                     (eu, us or asia; eu by default) picks its lobby\n"
        "  --events           (online, with --json) one JSON line per event before the last\n"
        "                     object: joined, left, connect_failed, lost, reconnected, and a\n"
        "                     status every second\n"
        "  --settings FILE    plays with the keys stored in that settings file (the stored\n"
        "                     design and \"MY DESIGN\" among them), as the game reads them;\n"
        "                     the file is only read, never written\n"
        "  --post-scores      posts the matches' scores to the local server (127.0.0.1, port\n"
        "                     ARENA_LOCAL_SERVER_PORT or 8787) where ARENA_LEADERBOARD_URL and\n"
        "                     ARENA_SCORE_URL do not name servers; without either, none are "
        "posted\n"
        "  SIGINT or SIGTERM ends the run at the end of its frame, with its report\n");
    std::exit(code);
}

[[noreturn]] void refuse(const std::string& why) {
    std::fprintf(stderr, "arena sim: %s\n", why.c_str());
    usage(2);
}

// A whole-number option within [min, max].
std::uint64_t whole(const char* option, const char* text, std::uint64_t min, std::uint64_t max) {
    const std::optional<std::uint64_t> v = tools::parseWholeNumber(text, min, max);
    if (!v) {
        refuse(tools::wholeNumberRefusal(option, text, min, max));
    }
    return *v;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(0);
        }
        if (arg == "--json") {
            o.json = true;
            continue;
        }
        if (arg == "--until-death") {
            o.untilDeath = true;
            continue;
        }
        if (arg == "--events") {
            o.events = true;
            continue;
        }
        if (arg == "--post-scores") {
            o.postScores = true;
            continue;
        }
        if (arg != "--seconds" && arg != "--seed" && arg != "--fps" && arg != "--bots" &&
            arg != "--pickups" && arg != "--scene" && arg != "--online" && arg != "--region" &&
            arg != "--settings") {
            refuse("unknown option \"" + arg + "\"");
        }
        if (i + 1 >= argc) {
            refuse(arg + " needs a value");
        }
        const char* v = argv[++i];
        if (arg == "--scene") {
            o.scene = v;
        } else if (arg == "--settings") {
            o.settings = v;
            if (o.settings.empty()) {
                refuse("--settings wants the name of a settings file");
            }
        } else if (arg == "--online") {
            o.online = v;
        } else if (arg == "--region") {
            o.region = v;
            if (o.region != "eu" && o.region != "us" && o.region != "asia") {
                refuse("--region is eu, us or asia, not \"" + o.region + "\"");
            }
        } else if (arg == "--seconds") {
            const std::optional<double> seconds = tools::parseDecimal(v, 0, kMaxSeconds);
            if (!seconds) {
                refuse(tools::secondsRefusal(arg, v, 0, kMaxSeconds));
            }
            o.seconds = *seconds;
        } else if (arg == "--seed") {
            o.seed = whole("--seed", v, 0, kMaxSeed);
        } else if (arg == "--fps") {
            o.fps = static_cast<int>(whole("--fps", v, 1, 1000));
        } else if (arg == "--bots") {
            o.bots = static_cast<int>(whole("--bots", v, 0, 10000));
        } else {
            o.pickups = static_cast<int>(whole("--pickups", v, 0, 100000));
        }
    }
    if (o.events && (!o.json || o.online.empty())) {
        refuse("--events goes with --json and --online");
    }
    return o;
}

// A JSON string: quotes, backslashes and control characters escaped.
std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A share as a JSON number with three decimals.
std::string share(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// Where an online run stands: the keys both its status lines and its closing object carry.
// An event line also says what the closing object says among its other keys: the player's
// kills, whether its vehicle is still in play, the players in the room now (the keeper not
// counted) and the other players' heroes and the room's bots seen so far.
std::string onlineState(tools::MatchRunner& match, double joinedAfter, bool event) {
    const tools::OnlineSeen& seen = match.online();
    net::NetworkService& service = net::NetworkService::of(match.engine());
    // The server of its room: the one it asked first, or the one its join was sent on to.
    const std::string& server =
        heard.redirectedTo.empty() ? service.roomServer() : heard.redirectedTo;
    return "\"server\": " + jsonText(server) + ", \"room\": " + jsonText(seen.room) +
           ", \"in_room\": " + (service.inRoom() ? "true" : "false") +
           ", \"net_state\": " + jsonText(service.stateName()) +
           ", \"joined_after_s\": " + share(joinedAfter) +
           ", \"connect_failed_cause\": " + jsonText(heard.connectFailedCause) +
           ", \"disconnect_cause\": " + jsonText(heard.lostCause) +
           (event ? ", \"kills_by_player\": " + std::to_string(match.stats().killsByPlayer) +
                        ", \"player_alive\": " + (match.player() ? "true" : "false") +
                        ", \"players_now\": " + std::to_string(seen.playersNow) +
                        ", \"remote_heroes_seen\": " + std::to_string(seen.remoteHeroesSeen) +
                        ", \"remote_bots_seen\": " + std::to_string(seen.remoteBotsSeen)
                  : std::string()) +
           ", \"kills_without_victim\": " + std::to_string(match.stats().killsWithoutVictim()) +
           ", \"remote_frames\": " + std::to_string(seen.remoteFrames) +
           ", \"remote_still_share\": " + share(seen.remoteStillShare()) +
           ", \"bytes_received\": " + std::to_string(service.bytesReceived());
}

// The keys of an online run, after the others (nothing offline).
std::string onlineJson(const Options& o, tools::MatchRunner& match, double joinedAfter) {
    if (o.online.empty()) {
        return {};
    }
    const tools::OnlineSeen& seen = match.online();
    const net::NetworkService& service = net::NetworkService::of(match.engine());
    return ", \"online\": " + jsonText(o.online) +
           ", \"reconnects\": " + std::to_string(heard.reconnects) +
           ", \"connections_lost\": " + std::to_string(heard.lost) +
           ", \"players_in_room\": " + std::to_string(seen.playersInRoom) +
           ", \"players_at_end\": " + std::to_string(seen.playersNow) +
           ", \"remote_heroes_seen\": " + std::to_string(seen.remoteHeroesSeen) +
           ", \"remote_bots_seen\": " + std::to_string(seen.remoteBotsSeen) +
           ", \"keeper_seen\": " + (seen.keeperSeen ? "true" : "false") +
           ", \"forged_refused\": " + std::to_string(service.refusedCount()) +
           ", \"bytes_received_per_s\": " +
           std::to_string(static_cast<long long>(seen.bytesPerSecond() + 0.5)) + ", " +
           onlineState(match, joinedAfter, false);
}

// One event line of an online run (--events): what happened, when (wall seconds since the
// start), and where the run stands.
void printEvent(const char* event, double wall, tools::MatchRunner& match, double joinedAfter) {
    std::printf("{\"event\": \"%s\", \"wall\": %.3f, \"scene\": %s, %s}\n", event, wall,
                jsonText(match.engine().sceneName()).c_str(),
                onlineState(match, joinedAfter, true).c_str());
}

} // namespace

int main(int argc, char** argv) {
    // A line at a time, also into a pipe: whoever watches a long run sees it as it goes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Options o = parse(argc, argv);
    std::signal(SIGINT, askToStop);
    std::signal(SIGTERM, askToStop);
    // Scores reach only a server the tool is pointed at: a setting, or the local one.
    if (o.postScores) {
        config::useLocalServerByDefault();
    }
    const bool posting = !config::get().leaderboardUrl.empty();
    const bool sending = !config::get().scoreUrl.empty();
    if (!o.json && !posting) {
        std::printf("leaderboard: none is set, no score is posted (ARENA_LEADERBOARD_URL, or "
                    "--post-scores for the local server)\n");
    }
    // The game's own log lines are many; the tool reports a summary instead, and what became
    // of the match's score (the leaderboard post and the points it added).
    engine::setLogSink(
        [json = o.json, posting, sending](engine::LogLevel level, std::string_view text) {
            if (level == engine::LogLevel::Error) {
                std::fprintf(stderr, "error: %.*s\n", static_cast<int>(text.size()), text.data());
            } else if (!json && posting && (text == "Call : Add" || text == "Call : Error")) {
                std::printf("leaderboard: %s\n", text == "Call : Add" ? "the score was posted"
                                                                      : "the score post failed");
            } else if (!json && text.rfind("point", 0) == 0) {
                std::printf("score server: %s; points %.*s\n",
                            sending ? "the match was sent" : "none is set, the match was not sent",
                            static_cast<int>(text.size() - 5), text.data() + 5);
            }
        });

    std::shared_ptr<engine::SettingsStore> settings;
    if (!o.settings.empty()) {
        std::string problem;
        settings = tools::readOnlySettings(o.settings, problem);
        if (!settings) {
            std::fprintf(stderr, "arena sim: --settings: %s\n", problem.c_str());
            return 2;
        }
    }
    tools::MatchRunner match({.seed = o.seed,
                              .fps = o.fps,
                              .bots = o.bots,
                              .pickups = o.pickups,
                              .scene = o.scene,
                              .online = o.online,
                              .region = o.region,
                              .settings = settings});
    // Set before the first frame, which delivers what the connection started has brought.
    net::NetworkService::of(match.engine()).setEventObserver([](const net::NetworkEvent& e) {
        heard.hear(e);
    });
    if (o.online.empty() && match.engine().sceneName() != o.scene) {
        std::fprintf(stderr, "arena sim: there is no scene named \"%s\"\n", o.scene.c_str());
        return 2;
    }
    const long long frames = static_cast<long long>(o.seconds * o.fps + 0.5);
    const auto begin = std::chrono::steady_clock::now();
    long long ran = 0;
    double nextReport = 0;
    int reportedDeaths = 0;
    int reportedMatches = match.matches();
    bool reportedStart = false;
    std::set<std::string> partsSeen;
    // Online the match runs in real time, as the others in the room do.
    const auto frameTime = std::chrono::duration<double>(1.0 / o.fps);
    const auto wallNow = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    double joinedAfter = -1; // wall seconds from the start into the room; negative: not yet
    bool wasInRoom = false;
    int failuresReported = 0;
    int lostReported = 0;
    int reconnectsReported = 0;
    double nextStatus = 1;
    while (ran < frames && !stopAsked) {
        const bool still = o.untilDeath ? match.step() : match.stepThrough();
        ++ran;
        if (!o.online.empty()) {
            const bool inRoom = net::NetworkService::of(match.engine()).inRoom();
            if (inRoom && joinedAfter < 0) {
                joinedAfter = wallNow();
            }
            if (o.events) {
                if (inRoom != wasInRoom) {
                    printEvent(inRoom ? "joined" : "left", wallNow(), match, joinedAfter);
                }
                if (heard.connectFailures != failuresReported) {
                    failuresReported = heard.connectFailures;
                    printEvent("connect_failed", wallNow(), match, joinedAfter);
                }
                if (heard.lost != lostReported) {
                    lostReported = heard.lost;
                    printEvent("lost", wallNow(), match, joinedAfter);
                }
                if (heard.reconnects != reconnectsReported) {
                    reconnectsReported = heard.reconnects;
                    printEvent("reconnected", wallNow(), match, joinedAfter);
                }
                if (wallNow() >= nextStatus) {
                    nextStatus += 1;
                    printEvent("status", wallNow(), match, joinedAfter);
                }
            }
            wasInRoom = inRoom;
        }

        if (!o.online.empty()) {
            const auto due =
                begin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            frameTime * static_cast<double>(ran));
            // More than a frame behind: the next frame is a late one.
            match.setFrameOnTime(std::chrono::steady_clock::now() < due + frameTime);
            std::this_thread::sleep_until(due);
        }
        const double t = match.engine().time().time;
        if (!o.json) {
            if (!reportedStart && match.startParts() >= 0) {
                reportedStart = true;
                if (const HeroController* p = match.player(); p && p->partHolder) {
                    for (engine::Entity* part : p->partHolder->children()) {
                        partsSeen.insert(part->name()); // it started with them: not grown
                    }
                }
                if (match.designUsed()) {
                    std::printf("t=%6.1f  the player's vehicle starts with its design, %d parts\n",
                                t, match.startParts());
                } else {
                    std::printf("t=%6.1f  the player's vehicle starts as a bare core\n", t);
                }
            }
            if (const HeroController* p = match.player(); p && p->partHolder) {
                // Each new part of the player's vehicle, with its cell and its template.
                for (engine::Entity* part : p->partHolder->children()) {
                    const auto* scr = part->getComponent<VehicleBlock>();
                    if (part->name().rfind("box", 0) == 0 && !partsSeen.count(part->name()) &&
                        scr) {
                        partsSeen.insert(part->name());
                        std::printf("t=%6.1f  the player's vehicle grew %s\n", t,
                                    part->name().c_str());
                    }
                }
                for (auto it = partsSeen.begin(); it != partsSeen.end();) {
                    it = p->partHolder->findChild(*it) ? std::next(it) : partsSeen.erase(it);
                }
            }
            if (const HeroController* p = match.player(); p && t >= nextReport) {
                const engine::Vec3 at = p->entity().position();
                const engine::Entity* aim = p->target.get();
                const auto* aimed = aim ? aim->getComponent<HeroController>() : nullptr;
                std::printf("t=%6.1f  player at (%6.1f, %6.1f) facing %5.1f  score %4d  parts %2d  "
                            "heroes %2d  target %s  shots %lld\n",
                            t, at.x, at.y, p->entity().rotation().zDegrees(), p->score,
                            p->partHolder ? p->partHolder->childCount() : 0, match.heroCount(),
                            aimed ? aimed->playerName.c_str() : "none", match.stats().playerShots);
                nextReport = t + 5;
            }
            if (const WorkshopController* craft = match.engine().published<WorkshopController>();
                craft && t >= nextReport) {
                const engine::Entity* holder = craft->partHolder();
                std::printf("t=%6.1f  workshop: a design of %d parts, %d of %d points\n", t,
                            holder ? holder->childCount() : 0, craft->designPoints, craft->budget);
                nextReport = t + 5;
            }
            if (match.playerDeaths() > reportedDeaths) {
                reportedDeaths = match.playerDeaths();
                std::printf("t=%6.1f  the player's vehicle was destroyed; the end panel follows in "
                            "%g s and the match is left %g s after it\n",
                            t, static_cast<double>(balance::match::kEndPanelDelay),
                            static_cast<double>(balance::match::kEndPanelSeconds));
            }
            if (match.matches() > reportedMatches) {
                reportedMatches = match.matches();
                std::printf("t=%6.1f  match %d begins\n", t, reportedMatches);
            }
        }
        if (!still) {
            break;
        }
    }
    // Requests still on their way (the score posts of a match that ended) get a few seconds
    // of wall clock to reach the servers before the tool ends.
    if (auto* http = match.engine().system<http::HttpClient>()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (http->inFlight() > 0 && std::chrono::steady_clock::now() < until) {
            http->deliverEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const tools::MatchStats& s = match.stats();
    const HeroController* p = match.player();
    const double gameSeconds = static_cast<double>(ran) / o.fps;
    if (o.json) {
        std::printf("{\"seed\": %llu, \"matches\": %d, \"player_deaths\": %d, \"frames\": %lld, "
                    "\"game_seconds\": %.3f, \"wall_seconds\": "
                    "%.3f, \"heroes\": %d, "
                    "\"bots_created\": %lld, \"kills_by_bots\": %lld, \"kills_by_player\": %lld, "
                    "\"parts_created\": "
                    "%lld, \"parts_destroyed\": %lld, \"shots\": %lld, \"player_shots\": %lld, "
                    "\"pickups_taken\": %lld, "
                    "\"player_alive\": %s, "
                    "\"player_score\": %d, \"player_parts\": %d, \"start_parts\": %d, "
                    "\"design_used\": %s, \"player_died_at\": %.3f, "
                    "\"player_last_died_at\": %.3f, "
                    "\"parts_alive\": %d, "
                    "\"scene\": \"%s\"%s}\n",
                    static_cast<unsigned long long>(o.seed), match.matches(), match.playerDeaths(),
                    ran, gameSeconds, wall, match.heroCount(), s.botsCreated, s.killsByBots,
                    s.killsByPlayer, s.partsCreated, s.partsDestroyed, s.shots, s.playerShots,
                    s.pickupsTaken, p ? "true" : "false", p ? p->score : 0,
                    p && p->partHolder ? p->partHolder->childCount() : 0, match.startParts(),
                    match.designUsed() ? "true" : "false", match.playerDiedAt(),
                    match.playerLastDiedAt(), match.partCount(), match.engine().sceneName().c_str(),
                    onlineJson(o, match, joinedAfter).c_str());
    } else {
        std::printf("%lld frames, %.1f s of game in %.2f s; matches %d, player deaths %d; heroes "
                    "%d, bots made %lld, kills by bots %lld, by the player %lld, parts made %lld, "
                    "lost %lld, shots %lld, pickups %lld; scene %s\n",
                    ran, gameSeconds, wall, match.matches(), match.playerDeaths(),
                    match.heroCount(), s.botsCreated, s.killsByBots, s.killsByPlayer,
                    s.partsCreated, s.partsDestroyed, s.shots, s.pickupsTaken,
                    match.engine().sceneName().c_str());
        if (!o.online.empty()) {
            const tools::OnlineSeen& seen = match.online();
            std::printf("online at %s: room %s, at most %d players at once, %d other players' "
                        "heroes and %d of the room's bots seen, %d requests refused\n",
                        o.online.c_str(), seen.room.empty() ? "(none)" : seen.room.c_str(),
                        seen.playersInRoom, seen.remoteHeroesSeen, seen.remoteBotsSeen,
                        net::NetworkService::of(match.engine()).refusedCount());
        }
    }
    if (match.stuck()) {
        std::fprintf(stderr,
                     "arena sim: the game did not get back into a match within %.0f s of game "
                     "time (it stayed in \"%s\")\n",
                     tools::MatchRunner::kMaxSecondsBetweenMatches,
                     match.engine().sceneName().c_str());
        return 1;
    }
    return 0;
}
