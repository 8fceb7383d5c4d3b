// The scenes of the game, each built in code.
#pragma once

#include <string_view>

namespace engine {
class Engine;
}

namespace content_scenes {

// The opening scene "room_start": the title over the arena for three seconds.
void buildRoomStart(engine::Engine& e);
// The lobby "room_name": name, region, points, play, workshop, sound and rating.
void buildRoomName(engine::Engine& e);
// The entity name of the lobby's play button.
inline constexpr std::string_view kPlayButton = "btn_play";
// The match "room_game".
void buildRoomGame(engine::Engine& e);
void buildRoomCraft(engine::Engine& e);
// The arena's floor, edges, holes and beacons: the ground of a match and the backdrop of the
// opening scene and the lobby.
void buildArena(engine::Engine& e);

} // namespace content_scenes
