// The game's content, as one call: layers, templates, the catalogue and the scenes.
#pragma once

#include <string_view>

namespace engine {
class Engine;
}

namespace content {

void installGame(engine::Engine& e);
// The scene the game opens in.
std::string_view firstScene();

} // namespace content
