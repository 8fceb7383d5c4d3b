// The physics layers of the content and which of them collide.
#pragma once

#include <string_view>

namespace engine {
class Engine;
}

namespace content_layers {

// Layers of our own content, beside the two the game code sets ("box_kill", "amm_kill").
inline constexpr std::string_view amm = "amm";       // the local player's projectiles
inline constexpr std::string_view pickup = "pickup"; // loose boxes
inline constexpr std::string_view hole = "hole";     // hazards
inline constexpr std::string_view fx = "fx";         // debris and effects: touch nothing

// Names the layers and sets the collision matrix:
//   Default (the local player's vehicle)  x  amm_kill, pickup, hole
//   box_kill (every other vehicle)         x  amm, amm_kill, pickup, hole
// and nothing else: vehicles pass through each other, projectiles through projectiles.
void install(engine::Engine& e);

} // namespace content_layers
