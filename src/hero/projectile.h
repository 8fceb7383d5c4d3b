// Projectiles. `Projectile` carries who fired and how much damage it does; the hero it touches
// applies the damage. It flies under the arena's projectile holder. `InertProjectile` has the
// same fields and no behaviour; `ProjectileSpin` spins a projectile clockwise at 200 degrees a
// second.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class Projectile final : public engine::Component {
public:
    engine::Ref<engine::Entity> shooter; // the hero that fired
    float hitPoints = 1;
    float damage = 0;
    float speed = 10;
    std::string impactEffect;

    void start() override;
    void impact() {}
};

class InertProjectile final : public engine::Component {
public:
    engine::Ref<engine::Entity> shooter;
    float hitPoints = 1;
    float damage = 0;
    float speed = 10;
    std::string impactEffect;

    void impact() {}
};

class ProjectileSpin final : public engine::Component {
public:
    void update() override;
};
