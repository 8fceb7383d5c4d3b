// The backdrop of the opening scene and the lobby: the arena under a camera drifting slowly
// over it, and a canvas that darkens it so the menus read clearly over it.
#pragma once

namespace engine {
class Engine;
class Entity;
} // namespace engine

namespace content_scenes {

// Builds the arena and the drifting camera; returns the root of a screen canvas (sort order
// 0) that already holds the darkening layer.
engine::Entity* buildMenuBackdrop(engine::Engine& e);

} // namespace content_scenes
