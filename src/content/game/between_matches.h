// Until the opening scene and the lobby are in the game, "room_start" and "room_name" are a
// short pause between matches: a line of text, then straight back into a new match with the
// preparation the lobby makes and its room-synchronised scene load.
#pragma once

namespace engine {
class Engine;
}

namespace content_scenes {

void buildBetweenMatches(engine::Engine& e);

} // namespace content_scenes
