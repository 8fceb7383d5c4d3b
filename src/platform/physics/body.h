// A physics body: the unit that reports contacts. Kinematic bodies are moved by their
// transform; a body with a non-zero velocity is moved by it every physics step (projectiles,
// debris). A body owns the colliders of its entity and of its descendants that have no body
// of their own. Contact-begin hooks run on the components of the body's entity.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace physics {

class Body final : public engine::Component {
public:
    engine::Vec2 velocity; // world units per second

    void awake() override;
    void onDestroy() override;

private:
    friend class PhysicsWorld;
    int slot_ = -1; // index in the world's body list; -1: not registered
};

} // namespace physics
