// The physics layers of the content and which of them collide.
#pragma once

#include <string_view>

namespace engine {
class Engine;
}

namespace content_layers {

// Layers of our own content, beside the two the game code sets ("box_kill", "amm_kill").
inline constexpr std::string_view amm = "amm"; // projectiles of the vehicles this client controls
inline constexpr std::string_view pickup = "pickup";   // loose boxes
inline constexpr std::string_view hole = "hole";       // hazards
inline constexpr std::string_view fx = "fx";           // debris and effects: touch nothing
inline constexpr std::string_view minimap = "minimap"; // markers only the minimap camera draws
inline constexpr std::string_view floor =
    "floor"; // floor and edge tiles: the minimap leaves them out
inline constexpr std::string_view craft_grid = "craft_grid"; // the workshop's placement cells

// Names the layers and sets the collision matrix: vehicles ("Default" for the local player's,
// "box_kill" for every other) meet projectiles (both layers), pickups and holes, and nothing
// else meets anything: vehicles pass through each other, projectiles through projectiles.
// (A vehicle's own projectiles touch it too, and do nothing.)
void install(engine::Engine& e);

} // namespace content_layers
