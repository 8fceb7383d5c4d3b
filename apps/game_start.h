// What the desktop and the web game do alike once their backend's app is open.
#pragma once

namespace backend {
class App;
}
namespace engine {
class Engine;
}

namespace apps {

// The generated art becomes the sprite source and the app's device the current device; the
// game's content is installed, what the opening scene and the lobby would have settled is
// settled (the game opens straight into the match), and the first scene is loaded.
void startGame(backend::App& app, engine::Engine& engine);

} // namespace apps
