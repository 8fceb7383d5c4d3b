/*
 * Recomputes the position from game time at each update, y swinging twice for each swing of x.
 */
#include "scenes/arena_flyover.h"

#include <cmath>

#include "platform/engine/engine.h"

void ArenaFlyover::update() {
    const auto t = static_cast<float>(engine().time().time) * speed;
    entity().setPosition({radius * std::sin(t), radius * 0.6f * std::sin(2 * t), z_});
}
