// The headless tool: runs the game without a window, as fast as the machine allows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend/headless/headless_runner.h"
#include "platform/engine/engine.h"

int main(int argc, char** argv) {
    double seconds = 10;
    unsigned long long seed = 1;
    int fps = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "arena-sim: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--seconds") {
            seconds = std::strtod(value(), nullptr);
        } else if (arg == "--seed") {
            seed = std::strtoull(value(), nullptr, 10);
        } else if (arg == "--fps") {
            fps = std::atoi(value());
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: arena-sim [--seconds S] [--seed N] [--fps F]\n");
            return 0;
        } else {
            std::fprintf(stderr, "arena-sim: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (fps <= 0 || seconds < 0) {
        std::fprintf(stderr, "arena-sim: --fps must be positive and --seconds not negative\n");
        return 2;
    }
    engine::Engine engine({.seed = seed});
    engine.registerScene("empty", [](engine::Engine&) {});
    engine.loadSceneNow("empty");
    const auto result = headless::run(engine, {.frames = static_cast<long long>(seconds * fps),
                                               .frameTime = 1.0f / static_cast<float>(fps)});
    std::printf("scene=%s frames=%lld game_seconds=%.3f wall_seconds=%.3f entities=%zu\n",
                engine.sceneName().c_str(), result.frames, result.gameSeconds, result.wallSeconds,
                engine.entityCount());
    return 0;
}
