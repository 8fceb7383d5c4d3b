/*
 * Adds a body to the physics world when it awakes and removes it when it is destroyed.
 */
#include "platform/physics/body.h"

#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world_impl.h"

namespace physics {

void Body::awake() {
    PhysicsWorld::of(engine()).impl_->addBody(*this);
}

void Body::onDestroy() {
    // Without a world there is nothing to unregister from.
    if (PhysicsWorld* w = engine().system<PhysicsWorld>()) {
        w->impl_->removeBody(*this);
    }
}

} // namespace physics
