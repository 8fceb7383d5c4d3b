/*
 * Steps the engine until the frame limit, a quit request or the stop test ends the run, adding up
 * frames and time.
 */
#include "platform/backend/headless/headless_runner.h"

#include <chrono>

namespace headless {

RunResult run(engine::Engine& engine, const RunDef& def) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    auto last = begin;
    RunResult result;
    for (long long i = 0; i < def.frames && !engine.quitRequested(); ++i) {
        float dt = def.frameTime;
        if (def.freeRunning) {
            const auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            // The first frame has no earlier one to measure from, and two clock readings may be
            // equal; both cases use the fixed time.
            if (i == 0 || dt <= 0) {
                dt = def.frameTime;
            }
        }
        // Comes before the script, so that what the script reports belongs to the frame about to
        // run.
        engine.input().beginFrame();
        if (def.script) {
            def.script(engine, engine.time().frameCount + 1);
        }
        engine.runFrame(dt);
        result.frames++;
        result.gameSeconds += dt;
        if (def.stop && def.stop(engine)) {
            break;
        }
    }
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return result;
}

} // namespace headless
