// Game time of one client: seconds since its first frame, the current frame's duration and
// the count of frames run so far (the first frame is frame 1).
#pragma once

namespace engine {

struct Time {
    double time = 0;     // game time at the start of the current frame
    float deltaTime = 0; // duration of the current frame in seconds
    long long frameCount = 0;
    float fixedDeltaTime = 0.02f; // the physics step
};

} // namespace engine
