// The 2D physics of one client: detection and queries, no rigid-body dynamics. Each fixed
// step moves bodies with a velocity, finds the pairs of colliders that began to touch (a
// uniform-grid broadphase keeps this about linear in the number of colliders), buffers the
// contact reports and dispatches them after the step, in a deterministic order. A pair is
// reported once when it begins touching, on both bodies, and again only after it has parted;
// a collider destroyed or deactivated ends its contacts silently. Pairs of colliders on the
// same body never touch. Layers collide unless the matrix says otherwise.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/system.h"
#include "platform/physics/layer_mask.h"

namespace engine {
class Engine;
}

namespace physics {

class Collider;

struct RayHit {
    Collider* collider = nullptr; // nullptr: nothing hit
    engine::Vec2 point;
    float distance = 0;
    explicit operator bool() const { return collider != nullptr; }
};

class PhysicsWorld : public engine::EngineSystem {
public:
    explicit PhysicsWorld(engine::Engine& engine);
    ~PhysicsWorld() override;

    // The physics of an engine, made on first use.
    static PhysicsWorld& of(engine::Engine& engine);

    // The layer collision matrix (symmetric); everything collides by default.
    void setLayersCollide(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;

    // The first collider (in a deterministic order) that contains the point, under the mask.
    // This is what a ray cast of zero direction and length 1 finds.
    Collider* overlapPoint(engine::Vec2 point, LayerMask mask = LayerMask::defaultRaycast()) const;
    std::vector<Collider*> overlapPointAll(engine::Vec2 point,
                                           LayerMask mask = LayerMask::defaultRaycast()) const;
    // The nearest collider along the ray, within `distance`; a zero direction is a point query.
    RayHit raycast(engine::Vec2 origin, engine::Vec2 direction, float distance,
                   LayerMask mask = LayerMask::defaultRaycast()) const;

    // Counters for tests and benchmarks.
    int colliderCount() const;
    int touchingPairCount() const;

    void physicsStep(float dt) override;
    void sceneUnloading() override;

    struct Impl;

private:
    friend class Collider;
    friend class Body;
    std::unique_ptr<Impl> impl_;
};

} // namespace physics
