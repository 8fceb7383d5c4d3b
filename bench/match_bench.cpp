// The cost of one frame of a steady match, and how it grows with the number of heroes.
// For each size: fill the room with that many heroes and play 20 s so that vehicles grow,
// then time 600 frames one by one. Last, the speed of the 12-hero match in simulated seconds per
// wall second. Run by `./arena bench match`; figures, not pass/fail.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "tools/match_runner.h"

namespace {

struct Figures {
    int heroes = 0;
    int parts = 0;
    double medianMs = 0;
    double p99Ms = 0;
    double simSpeed = 0;
};

Figures measure(int heroes) {
    tools::MatchRunner match({.seed = 7, .bots = heroes});
    using Clock = std::chrono::steady_clock;
    const auto warmBegin = Clock::now();
    int frames = 0;
    // Bots die about as fast as the arena adds them, so a large room is filled at once and
    // topped up while it plays.
    for (int i = 0; i < 20 * 60 && match.inMatch(); ++i, ++frames) {
        if (i % 60 == 0) {
            match.fillWithBots(heroes);
        }
        match.step();
    }
    const double warmWall = std::chrono::duration<double>(Clock::now() - warmBegin).count();
    std::vector<double> ms;
    ms.reserve(600);
    match.fillWithBots(heroes);
    for (int i = 0; i < 600 && match.inMatch(); ++i) {
        const auto t0 = Clock::now();
        match.step();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    Figures f;
    f.heroes = match.heroCount();
    f.parts = match.partCount();
    if (!ms.empty()) {
        f.medianMs = ms[ms.size() / 2];
        f.p99Ms = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
    f.simSpeed = warmWall > 0 ? frames / 60.0 / warmWall : 0;
    return f;
}

} // namespace

int main() {
    engine::setLogSink([](engine::LogLevel, std::string_view) {});
    double simSpeed12 = 0;
    for (int heroes : {12, 50, 100, 200}) {
        const Figures f = measure(heroes);
        std::printf("heroes=%d parts=%d frame_ms_median=%.4f frame_ms_p99=%.4f\n", f.heroes,
                    f.parts, f.medianMs, f.p99Ms);
        std::fflush(stdout);
        if (heroes == 12) {
            simSpeed12 = f.simSpeed;
        }
    }
    std::printf("sim_speed=%.1f\n", simSpeed12);
    return 0;
}
