// Moves its entity (the camera behind the opening scene and the lobby) slowly over the arena
// along a figure of eight round the centre, in the plane it starts in; from game time, so a
// screenshot at a given time always shows the same place.
#pragma once

#include "platform/engine/component.h"

class ArenaFlyover : public engine::Component {
public:
    float radius = 30;  // units
    float speed = 0.1f; // radians per second

    void start() override { z_ = entity().position().z; }
    void update() override;

private:
    float z_ = 0;
};
