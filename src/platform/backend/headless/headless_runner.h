// The headless backend: no window, no sound. It runs an engine's frames at a fixed frame
// time (a simulated minute takes milliseconds) or free-running on the wall clock, and lets a
// script play the part of the player by filling each frame's input.
#pragma once

#include <functional>

#include "platform/engine/engine.h"

namespace headless {

struct RunDef {
    long long frames = 60;
    float frameTime = 1.0f / 60.0f; // fixed frame time; ignored when freeRunning
    bool freeRunning = false;       // measure each frame on the wall clock instead
    // Fills the input of a frame before it runs; frame counts from 1.
    std::function<void(engine::Engine&, long long frame)> script;
    // Asked after each frame; true stops the run early.
    std::function<bool(engine::Engine&)> stop;
};

struct RunResult {
    long long frames = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
};

RunResult run(engine::Engine& engine, const RunDef& def);

} // namespace headless
