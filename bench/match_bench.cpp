// The cost of one frame of a match, and how it grows with heroes and with the parts they carry.
// Run by `./arena bench match`; figures, not pass/fail.
//
// First the plain rooms: fill the room with that many heroes and play 20 s so that vehicles
// grow, then time 600 frames one by one. Then the grown rooms: before every frame (untimed)
// the room is topped up to exactly the heroes named and every vehicle to exactly the parts
// named, so that each timed frame starts with the whole load; after a short warm-up the frames
// are timed one by one. Each grown room also reports its burst of losses: the frame that lost
// the most parts (a volley of shots from heroes that all fire at once), the parts it lost and
// its time per lost part (lost_part_us). Last, the speed of a 12-hero match played by the
// scripted pilot, in simulated seconds per wall second.
//
// Times are the CPU time of the benchmark's thread, in which the whole match runs: on a machine
// shared with other builds they leave out the time the thread waited for a core.
//
// `bench_match grown` runs only the grown rooms (`bench_match grown HEROES PARTS [FRAMES]`
// only that one, for a profiler), `bench_match speed` only the speed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "tools/match_runner.h"

namespace {

// The calling thread's CPU clock, in seconds.
double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Figures {
    int heroes = 0;
    int parts = 0;
    double medianMs = 0;
    double p99Ms = 0;
    double maxMs = 0;
    double simSpeed = 0;
    std::uint64_t outcome = 0;
    // The frame that lost the most parts, of those that started with the whole load.
    int burstLost = 0;
    double burstMs = 0;
};

// FNV-1a over the state a match ends in: every hero's place, score and parts with their hit
// points, and the next draw of the random source, so that work on speed can show that it left
// the match as it was.
struct OutcomeHash {
    std::uint64_t h = 1469598103934665603ull;
    template <class T> void add(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) {
            h = (h ^ b) * 1099511628211ull;
        }
    }
};

std::uint64_t outcomeOf(tools::MatchRunner& match) {
    engine::Engine& e = match.engine();
    engine::Engine::Scope scope(e);
    OutcomeHash h;
    for (engine::Entity* hero : e.findAllWithTag(names::tags::Player)) {
        const engine::Vec3 p = hero->position();
        h.add(p.x);
        h.add(p.y);
        h.add(hero->rotation().z);
        auto* pc = hero->getComponent<HeroController>();
        h.add(pc ? pc->score : -1);
        if (pc && pc->partHolder) {
            for (engine::Entity* part : pc->partHolder->children()) {
                const engine::Vec3 q = part->position();
                h.add(q.x);
                h.add(q.y);
                if (auto* scr = part->getComponent<VehicleBlock>()) {
                    h.add(scr->hitPoints);
                }
            }
        }
    }
    h.add(static_cast<long long>(e.entityCount()));
    h.add(e.random().next());
    return h.h;
}

void summarise(std::vector<double>& ms, Figures& f) {
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        f.medianMs = ms[ms.size() / 2];
        f.p99Ms = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        f.maxMs = ms.back();
    }
}

Figures measure(int heroes) {
    tools::MatchRunner match({.seed = 7, .bots = heroes});
    const double warmBegin = cpuNow();
    int frames = 0;
    // Bots die about as fast as the arena adds them, so a large room is filled at once and
    // topped up while it plays.
    for (int i = 0; i < 20 * 60 && match.inMatch(); ++i, ++frames) {
        if (i % 60 == 0) {
            match.fillWithBots(heroes);
        }
        match.step();
    }
    const double warmWall = cpuNow() - warmBegin;
    std::vector<double> ms;
    ms.reserve(600);
    match.fillWithBots(heroes);
    for (int i = 0; i < 600 && match.inMatch(); ++i) {
        const double t0 = cpuNow();
        match.step();
        ms.push_back((cpuNow() - t0) * 1000);
    }
    Figures f;
    f.heroes = match.heroCount();
    f.parts = match.partCount();
    summarise(ms, f);
    f.simSpeed = warmWall > 0 ? frames / 60.0 / warmWall : 0;
    return f;
}

// Grows every hero of the room to `parts` parts, the way its own growth would (one part at a
// time on the first free cell), and holds it there: its growth limit becomes `parts`, so that
// neither its own growth nor pickups take it past.
void growAll(tools::MatchRunner& match, int parts) {
    engine::Engine& e = match.engine();
    engine::Engine::Scope scope(e);
    for (engine::Entity* hero : e.findAllWithTag(names::tags::Player)) {
        auto* pc = hero->getComponent<HeroController>();
        if (!pc || !pc->partHolder || !pc->isMine()) {
            continue;
        }
        pc->maxParts = parts;
        for (int before = -1;
             pc->partHolder->childCount() < parts && pc->partHolder->childCount() != before;) {
            before = pc->partHolder->childCount();
            pc->grow();
        }
    }
}

// Every timed frame starts with exactly `heroes` heroes of exactly `parts` parts each.
Figures measureGrown(int heroes, int parts, int warmFrames, int frames) {
    tools::MatchRunner match({.seed = 7, .bots = heroes});
    auto topUp = [&] {
        match.fillWithBots(heroes);
        growAll(match, parts);
    };
    for (int i = 0; i < warmFrames && match.inMatch(); ++i) {
        topUp();
        match.step();
    }
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(frames));
    Figures f;
    f.heroes = heroes;
    f.parts = parts;
    int off = 0; // frames that started with another load (reported, never hidden)
    for (int i = 0; i < frames && match.inMatch(); ++i) {
        topUp();
        if (match.heroCount() != heroes || match.partCount() != heroes * parts) {
            if (off++ == 0) {
                std::fprintf(stderr, "bench: a frame starts with %d heroes and %d parts\n",
                             match.heroCount(), match.partCount());
            }
        }
        const bool whole = match.heroCount() == heroes && match.partCount() == heroes * parts;
        const double t0 = cpuNow();
        match.step();
        ms.push_back((cpuNow() - t0) * 1000);
        // Parts gone in the frame: destroyed ones have left their holders by its end (a hero's
        // own growth is held at the load, so none came meanwhile).
        if (const int lost = heroes * parts - match.partCount(); whole && lost > f.burstLost) {
            f.burstLost = lost;
            f.burstMs = ms.back();
        }
    }
    if (off > 0) {
        std::fprintf(stderr, "bench: %d of %d frames did not hold %d heroes of %d parts\n", off,
                     frames, heroes, parts);
    }
    summarise(ms, f);
    f.outcome = outcomeOf(match);
    return f;
}

// Simulated seconds per wall second of a 12-hero match with the pilot at the controls, as the
// headless tool plays it: the best of three runs of 60 simulated seconds.
double simSpeed() {
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        tools::MatchRunner match({.seed = 7, .bots = 12});
        const double begin = cpuNow();
        int frames = 0;
        while (frames < 60 * 60 && match.step()) {
            ++frames;
        }
        const double wall = cpuNow() - begin;
        if (run == 0) {
            std::fprintf(stderr, "bench: outcome of the timed match: %016llx\n",
                         static_cast<unsigned long long>(outcomeOf(match)));
        }
        if (wall > 0) {
            best = std::max(best, frames / 60.0 / wall);
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    engine::setLogSink([](engine::LogLevel, std::string_view) {});
    const char* only = argc > 1 ? argv[1] : "";
    const bool all = !*only;
    if (!all && std::strcmp(only, "grown") != 0 && std::strcmp(only, "speed") != 0) {
        std::fprintf(stderr, "usage: bench_match [grown [HEROES PARTS [FRAMES]] | speed]\n");
        return 2;
    }
    if (all) {
        for (int heroes : {12, 50, 100, 200}) {
            const Figures f = measure(heroes);
            std::printf("heroes=%d parts=%d frame_ms_median=%.4f frame_ms_p99=%.4f\n", f.heroes,
                        f.parts, f.medianMs, f.p99Ms);
            std::fflush(stdout);
        }
    }
    if (all || std::strcmp(only, "grown") == 0) {
        struct Grown {
            int heroes, parts, frames;
        };
        std::vector<Grown> rooms{{12, 40, 600}, {200, 20, 600}, {1000, 5, 600}, {1000, 40, 240}};
        if (argc == 4 || argc == 5) {
            rooms = {{std::atoi(argv[2]), std::atoi(argv[3]), argc > 4 ? std::atoi(argv[4]) : 600}};
        }
        for (const Grown g : rooms) {
            const Figures f = measureGrown(g.heroes, g.parts, 60, g.frames);
            std::printf("heroes=%d parts_per_hero=%d frame_ms_median=%.4f frame_ms_p99=%.4f "
                        "frame_ms_max=%.4f\n",
                        f.heroes, f.parts, f.medianMs, f.p99Ms, f.maxMs);
            if (f.burstLost > 0) {
                std::printf("heroes=%d parts_per_hero=%d burst_lost_parts=%d burst_frame_ms=%.4f "
                            "lost_part_us=%.3f\n",
                            f.heroes, f.parts, f.burstLost, f.burstMs,
                            f.burstMs * 1000 / f.burstLost);
            }
            std::fprintf(stderr, "bench: outcome of heroes=%d parts_per_hero=%d: %016llx\n",
                         f.heroes, f.parts, static_cast<unsigned long long>(f.outcome));
            std::fflush(stdout);
        }
    }
    if (all || std::strcmp(only, "speed") == 0) {
        std::printf("sim_speed=%.1f\n", simSpeed());
    }
    return 0;
}
