// The scene that stands in for "room_start" and "room_name" until the opening scene and the
// lobby are in the game: a line of text and a countdown back into a new match.
#pragma once

namespace engine {
class Engine;
}

namespace content_scenes {

void buildBetweenMatches(engine::Engine& e);

} // namespace content_scenes
