// The scenes of the game, each built in code.
#pragma once

namespace engine {
class Engine;
}

namespace content_scenes {

void buildRoomGame(engine::Engine& e);
void buildRoomCraft(engine::Engine& e);

} // namespace content_scenes
