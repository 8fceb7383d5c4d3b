// Projectiles. `ScrAmm` carries who fired and how much damage it does; the hero it touches
// applies the damage. It flies under the arena's projectile holder. `ScrAmm1` has the same
// fields and no behaviour; `Scr_AmmRo` spins a projectile clockwise at 200 degrees a second.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class ScrAmm final : public engine::Component {
public:
    engine::Ref<engine::Entity> player_ref; // the hero that fired
    float hp = 1;
    float atk = 0;
    float speed = 10;
    std::string effBome;

    void start() override;
    void Effect() {}
};

class ScrAmm1 final : public engine::Component {
public:
    engine::Ref<engine::Entity> player_ref;
    float hp = 1;
    float atk = 0;
    float speed = 10;
    std::string effBome;

    void Effect() {}
};

class Scr_AmmRo final : public engine::Component {
public:
    void update() override;
};
