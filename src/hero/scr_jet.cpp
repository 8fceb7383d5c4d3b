#include "hero/scr_jet.h"

#include "hero/player_control.h"
#include "platform/engine/engine.h"
#include "platform/render/particle_system.h"

void ScrJet::start() {
    player = entity().getComponentInParent<Player_Control>();
}

void ScrJet::fixedUpdate() {
    if (!engine().drawsFrames()) {
        return; // the exhaust only shows; the next step in a drawn frame puts it right
    }
    Player_Control* hero = player.get();
    render::ParticleSystem* exhaust = ps.get();
    if (!hero || !exhaust) {
        return;
    }
    if (hero->dispSpeed > 1) {
        if (exhaust->isStopped()) {
            exhaust->play();
        }
    } else if (exhaust->isPlaying()) {
        exhaust->stop();
    }
}
