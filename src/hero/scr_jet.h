// A jet part: shows its exhaust particles while its hero's measured speed is above 1. Its
// thrust is its part bonus, which the hero's movement uses; nothing here pushes the hero.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class Player_Control;
namespace render {
class ParticleSystem;
}

class ScrJet final : public engine::Component {
public:
    engine::Ref<render::ParticleSystem> ps;

    void start() override;
    void fixedUpdate() override;

private:
    engine::Ref<Player_Control> player;
};
