// The entity templates of the game, registered by name in an engine's resource store.
#pragma once

namespace engine {
class Engine;
}

namespace content_templates {

// "Player", every part template of the catalogue, the projectiles and "Eff_box".
void installVehicles(engine::Engine& e);
// "BoxI", its pickup effect and "Make".
void installArena(engine::Engine& e);
// The workshop's palette button "BtnItem" and grid cell "border".
void installWorkshop(engine::Engine& e);

} // namespace content_templates
