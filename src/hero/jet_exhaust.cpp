#include "hero/jet_exhaust.h"

#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/render/particle_system.h"

void JetExhaust::start() {
    hero_ = entity().getComponentInParent<HeroController>();
}

void JetExhaust::fixedUpdate() {
    if (!engine().drawsFrames()) {
        return; // the exhaust only shows; the next step in a drawn frame puts it right
    }
    HeroController* hero = hero_.get();
    render::ParticleSystem* particles = exhaust.get();
    if (!hero || !particles) {
        return;
    }
    if (hero->measuredSpeed > 1) {
        if (particles->isStopped()) {
            particles->play();
        }
    } else if (particles->isPlaying()) {
        particles->stop();
    }
}
