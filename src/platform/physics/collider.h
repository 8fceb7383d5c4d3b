// Colliders: a box or a circle on any entity, following its entity's world transform (position,
// z rotation, scale). A collider belongs to the body on its entity or on its nearest ancestor
// (a compound body: a hero and every part under its part holder are one body). Colliders of
// inactive entities or disabled colliders take no part in contacts or queries. The layer of a
// collider is its entity's layer. A collider meets contacts once it has started (queries see it
// from its creation on); one whose entity awaits destruction takes part in neither.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace physics {

class Body;

class Collider : public engine::Component {
public:
    engine::Vec2 offset;   // in the entity's local frame
    bool isTrigger = true; // detection only: this game never resolves collisions

    // The body this collider reports to (nullptr: a static collider with no body).
    Body* body() const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    Collider() = default;

private:
    friend class PhysicsWorld;
    int slot_ = -1; // index in the world's collider list; -1: not registered
};

class BoxCollider final : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(engine::Vec2 size_, engine::Vec2 offset_ = {}) : size(size_) {
        offset = offset_;
    }
    engine::Vec2 size{1, 1};
};

class CircleCollider final : public Collider {
public:
    CircleCollider() = default;
    explicit CircleCollider(float radius_, engine::Vec2 offset_ = {}) : radius(radius_) {
        offset = offset_;
    }
    float radius = 0.5f;
};

} // namespace physics
