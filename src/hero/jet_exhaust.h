// A jet part: shows its exhaust particles while its hero's measured speed is above 1. Its
// thrust is its part bonus, which the hero's movement uses; nothing here pushes the hero.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class HeroController;
namespace render {
class ParticleSystem;
}

class JetExhaust final : public engine::Component {
public:
    engine::Ref<render::ParticleSystem> exhaust;

    void start() override;
    void fixedUpdate() override;

private:
    engine::Ref<HeroController> hero_;
};
