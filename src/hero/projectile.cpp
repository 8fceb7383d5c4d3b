#include "hero/projectile.h"

#include "balance/balance.h"
#include "core/names.h"
#include "platform/engine/engine.h"

void Projectile::start() {
    if (engine::Entity* holder = engine().findWithTag(names::tags::AmmMap)) {
        entity().setParent(holder, false);
    }
}

void ProjectileSpin::update() {
    if (!engine().drawsFrames()) {
        return; // the spin only shows: a round shot collides the same whichever way it faces
    }
    entity().rotate({0, 0, -balance::shotFlight.spinDegreesPerSecond * engine().time().deltaTime});
}
