// The headless tool: plays a match without a window, as fast as the machine allows, with a
// scripted pilot steering the player's vehicle, and reports what happened.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

#include "core/names.h"
#include "hero/player_control.h"
#include "hero/scr_box.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "tools/match_runner.h"
#include "tools/match_stats.h"
#include "workshop/scr_inventory_craft.h"

namespace {

struct Options {
    double seconds = 60;
    unsigned long long seed = 1;
    int fps = 60;
    bool json = false;
    int bots = -1;
    int pickups = -1;
    std::string scene = std::string(names::scenes::room_game);
};

[[noreturn]] void usage(int code) {
    std::fprintf(
        code ? stderr : stdout,
        "usage: arena sim [--seconds S] [--seed N] [--fps F] [--json] [--bots N] [--pickups N]\n"
        "                 [--scene NAME]\n"
        "  plays a match headless (fixed frame time 1/F s) and reports what happened\n"
        "  --bots, --pickups  replace the arena's hero and pickup targets (benchmarks only)\n"
        "  --scene NAME       runs that scene instead of the match (room_craft: the workshop)\n");
    std::exit(code);
}

bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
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
        if (i + 1 >= argc) {
            std::fprintf(stderr, "arena sim: %s needs a value\n", arg.c_str());
            usage(2);
        }
        if (arg == "--scene") {
            o.scene = argv[++i];
            continue;
        }
        double v = 0;
        if (!parseNumber(argv[++i], v)) {
            std::fprintf(stderr, "arena sim: %s wants a number, not \"%s\"\n", arg.c_str(),
                         argv[i]);
            usage(2);
        }
        if (arg == "--seconds" && v >= 0 && v <= 86400) {
            o.seconds = v;
        } else if (arg == "--seed" && v >= 0) {
            o.seed = static_cast<unsigned long long>(v);
        } else if (arg == "--fps" && v >= 1 && v <= 1000) {
            o.fps = static_cast<int>(v);
        } else if (arg == "--bots" && v >= 0 && v <= 10000) {
            o.bots = static_cast<int>(v);
        } else if (arg == "--pickups" && v >= 0 && v <= 100000) {
            o.pickups = static_cast<int>(v);
        } else {
            std::fprintf(stderr, "arena sim: %s %s is not allowed\n", arg.c_str(), argv[i]);
            usage(2);
        }
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    // The game's own log lines are many; the tool reports a summary instead.
    engine::setLogSink([](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error) {
            std::fprintf(stderr, "error: %.*s\n", static_cast<int>(text.size()), text.data());
        }
    });

    tools::MatchRunner match(
        {.seed = o.seed, .fps = o.fps, .bots = o.bots, .pickups = o.pickups, .scene = o.scene});
    if (match.engine().sceneName() != o.scene) {
        std::fprintf(stderr, "arena sim: there is no scene named \"%s\"\n", o.scene.c_str());
        return 2;
    }
    const long long frames = static_cast<long long>(o.seconds * o.fps + 0.5);
    const auto begin = std::chrono::steady_clock::now();
    long long ran = 0;
    double nextReport = 0;
    bool reportedDeath = false;
    std::set<std::string> partsSeen;
    while (ran < frames) {
        const bool still = match.step();
        ++ran;
        const double t = match.engine().time().time;
        if (!o.json) {
            if (const Player_Control* p = match.player(); p && p->box) {
                // Each new part of the player's vehicle, with its cell and its template.
                for (engine::Entity* part : p->box->children()) {
                    const auto* scr = part->getComponent<ScrBox>();
                    if (part->name().rfind("box", 0) == 0 && !partsSeen.count(part->name()) &&
                        scr) {
                        partsSeen.insert(part->name());
                        std::printf("t=%6.1f  the player's vehicle grew %s\n", t,
                                    part->name().c_str());
                    }
                }
                for (auto it = partsSeen.begin(); it != partsSeen.end();) {
                    it = p->box->findChild(*it) ? std::next(it) : partsSeen.erase(it);
                }
            }
            if (const Player_Control* p = match.player(); p && t >= nextReport) {
                const engine::Vec3 at = p->entity().position();
                const engine::Entity* aim = p->target.get();
                const auto* aimed = aim ? aim->getComponent<Player_Control>() : nullptr;
                std::printf("t=%6.1f  player at (%6.1f, %6.1f) facing %5.1f  score %4d  parts %2d  "
                            "heroes %2d  target %s  shots %lld\n",
                            t, at.x, at.y, p->entity().rotation().zDegrees(), p->player_score,
                            p->box ? p->box->childCount() : 0, match.heroCount(),
                            aimed ? aimed->player_name.c_str() : "none", match.stats().playerShots);
                nextReport = t + 5;
            }
            if (const Scr_InventoryCraft* craft = match.engine().published<Scr_InventoryCraft>();
                craft && t >= nextReport) {
                const engine::Entity* holder = craft->partHolder();
                std::printf("t=%6.1f  workshop: a design of %d parts, %d of %d points\n", t,
                            holder ? holder->childCount() : 0, craft->point, craft->point_max);
                nextReport = t + 5;
            }
            if (match.playerDiedAt() >= 0 && !reportedDeath) {
                reportedDeath = true;
                std::printf("t=%6.1f  the player's vehicle was destroyed; the end panel follows in "
                            "2 s and the match "
                            "is left 60 s after it\n",
                            match.playerDiedAt());
            }
        }
        if (!still) {
            break;
        }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const tools::MatchStats& s = match.stats();
    const Player_Control* p = match.player();
    const double gameSeconds = static_cast<double>(ran) / o.fps;
    if (o.json) {
        std::printf("{\"seed\": %llu, \"frames\": %lld, \"game_seconds\": %.3f, \"wall_seconds\": "
                    "%.3f, \"heroes\": %d, "
                    "\"bots_created\": %lld, \"kills_by_bots\": %lld, \"kills_by_player\": %lld, "
                    "\"parts_created\": "
                    "%lld, \"parts_destroyed\": %lld, \"shots\": %lld, \"player_shots\": %lld, "
                    "\"pickups_taken\": %lld, "
                    "\"player_alive\": %s, "
                    "\"player_score\": %d, \"player_parts\": %d, \"player_died_at\": %.3f, "
                    "\"parts_alive\": %d, "
                    "\"scene\": \"%s\"}\n",
                    o.seed, ran, gameSeconds, wall, match.heroCount(), s.botsCreated, s.killsByBots,
                    s.killsByPlayer, s.partsCreated, s.partsDestroyed, s.shots, s.playerShots,
                    s.pickupsTaken, p ? "true" : "false", p ? p->player_score : 0,
                    p && p->box ? p->box->childCount() : 0, match.playerDiedAt(), match.partCount(),
                    match.engine().sceneName().c_str());
    } else {
        std::printf("%lld frames, %.1f s of game in %.2f s; heroes %d, bots made %lld, kills by "
                    "bots %lld, by the "
                    "player %lld, parts made %lld, lost %lld, shots %lld, pickups %lld; scene %s\n",
                    ran, gameSeconds, wall, match.heroCount(), s.botsCreated, s.killsByBots,
                    s.killsByPlayer, s.partsCreated, s.partsDestroyed, s.shots, s.pickupsTaken,
                    match.engine().sceneName().c_str());
    }
    return 0;
}
