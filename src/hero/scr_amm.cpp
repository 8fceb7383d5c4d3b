/*
 * Gathers fired projectiles under the tagged holder, leaving them where they are if none exists,
 * and spins them by elapsed time: a 0.02 second frame turns 4 degrees.
 */
#include "hero/scr_amm.h"

#include "core/names.h"
#include "platform/engine/engine.h"

void ScrAmm::start() {
    if (engine::Entity* holder = engine().findWithTag(names::tags::AmmMap)) {
        entity().setParent(holder, false);
    }
}

void Scr_AmmRo::update() {
    entity().rotate({0, 0, -200.0f * engine().time().deltaTime});
}
