// What the desktop and the web game do alike around opening their backend's app.
#pragma once

#include <string_view>

namespace backend {
class App;
}
namespace engine {
class Engine;
}

namespace apps {

// The generated art becomes the sprite source and the synthesised sounds the sound source:
// called before the backend's app is opened, since its mixer (or page) takes every sound then.
void installMedia();

// The app's device becomes the current device; the game's content is installed and the first scene
// (the opening scene) is loaded, or the scene named `scene` (a developer's shortcut: "room_craft"
// opens the workshop), after what the opening scene and the lobby would have settled. A name that
// names no scene is logged and the first scene opens instead; the result is false then.
bool startGame(backend::App& app, engine::Engine& engine, std::string_view scene = {});

} // namespace apps
