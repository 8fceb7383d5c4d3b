/*
 * Names the layers, clears the whole collision matrix and then switches on the few pairs that may
 * meet. A layer added here therefore collides with nothing until a pair is enabled for it.
 */
#include "content/game/layers.h"

#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

namespace content_layers {

void install(engine::Engine& e) {
    const int own = e.layerFromName("Default");
    const int others = e.addLayer(std::string(names::layers::box_kill));
    const int ownShots = e.addLayer(std::string(amm));
    const int otherShots = e.addLayer(std::string(names::layers::amm_kill));
    const int pickups = e.addLayer(std::string(pickup));
    const int holes = e.addLayer(std::string(hole));
    e.addLayer(std::string(fx));
    e.addLayer(std::string(minimap));
    e.addLayer(std::string(floor));
    e.addLayer(std::string(craft_grid));

    physics::PhysicsWorld& world = physics::PhysicsWorld::of(e);
    // Starting b at a visits each unordered pair once, a layer with itself included: 32 * 33 / 2 =
    // 528 pairs.
    for (int a = 0; a < 32; ++a) {
        for (int b = a; b < 32; ++b) {
            world.setLayersCollide(a, b, false);
        }
    }
    // Has to follow the clearing loop, which would wipe these eight pairs out again.
    for (int vehicles : {own, others}) {
        world.setLayersCollide(vehicles, ownShots, true);
        world.setLayersCollide(vehicles, otherShots, true);
        world.setLayersCollide(vehicles, pickups, true);
        world.setLayersCollide(vehicles, holes, true);
    }
}

} // namespace content_layers
