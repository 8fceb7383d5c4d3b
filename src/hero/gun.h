// A gun part: turns its turret (child 0) towards the hero's aiming angle and, while the hero
// attacks, fires a projectile from the muzzle (child 0 of the turret) every `reloadSeconds`.
// Runs on every client; it is disabled in the template and enabled once its part is attached.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

class HeroController;

class Gun final : public engine::Component {
public:
    float damage = 1;
    float reloadSeconds = 1;
    std::string projectileTemplate;

    void start() override;
    void update() override;

private:
    float nextShotAt_ = 0; // game time after which the next shot may go
    engine::Ref<HeroController> hero_;
    // The turret and muzzle as last found, with the children stamps they were found under.
    engine::Entity* turret_ = nullptr;
    engine::Entity* muzzle_ = nullptr;
    std::uint64_t turretFoundAt_ = 0;
    std::uint64_t muzzleFoundAt_ = 0;
    // The rotation of the hero's aiming angle, as last worked out, and that angle.
    engine::Quat aim_ = engine::Quat::fromZ(0);
    int aimAngle_ = 0;
};
