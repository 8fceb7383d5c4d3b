// What the opening scene and the lobby settle before a match, for the ways into a match
// that skip them (the headless tool, the tests, and the game while it opens straight into
// the match).
#pragma once

namespace engine {
class Engine;
}

namespace scenes {

// What the opening scene and the lobby settle before the first match: the stored counters
// and flags ("facebookgame" 1, "adsadin" and "ads" 0), then what prepareNextMatch does.
void prepareMatchStart(engine::Engine& e);
// What the lobby settles before each match: offline mode, the stored name (made when
// missing) as the nickname.
void prepareNextMatch(engine::Engine& e);

} // namespace scenes
