/*
 * Passes a collider's lifecycle on to the physics world: awake adds it, enabling and disabling
 * switch it, destruction removes it.
 */
#include "platform/physics/collider.h"

#include "platform/engine/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world_impl.h"

namespace physics {

Body* Collider::body() const {
    return entity().getComponentInParent<Body>();
}

void Collider::awake() {
    PhysicsWorld::of(engine()).impl_->addCollider(*this);
}

void Collider::onEnable() {
    // Unlike awake, this and the later hooks look the world up by pointer and do nothing when
    // there is none.
    if (PhysicsWorld* w = engine().system<PhysicsWorld>()) {
        w->impl_->setColliderEnabled(*this, true);
    }
}

void Collider::onDisable() {
    if (PhysicsWorld* w = engine().system<PhysicsWorld>()) {
        w->impl_->setColliderEnabled(*this, false);
    }
}

void Collider::onDestroy() {
    if (PhysicsWorld* w = engine().system<PhysicsWorld>()) {
        w->impl_->removeCollider(*this);
    }
}

} // namespace physics
