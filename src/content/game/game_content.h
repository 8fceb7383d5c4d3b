// The game's content, as one call: layers, templates, the catalogue and the scenes.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {
class Engine;
}

namespace content {

void installGame(engine::Engine& e);
// The scene the game opens in.
std::string_view firstScene();
// What the opening scene and the lobby settle before the first match: the stored counters
// and flags ("facebookgame" 1, "adsadin" and "ads" 0), then what prepareNextMatch does. Used
// while the game opens straight into the match, and by the headless tool.
void prepareMatchStart(engine::Engine& e);
// What the lobby settles before each match: offline mode, the stored name (made when
// missing) as the nickname.
void prepareNextMatch(engine::Engine& e);

// The scripted player of the headless match and the screenshots: steers the local hero
// towards pickups and vehicles the way a person might, and buys parts when it can. Its own
// random stream (from `seed`) never touches the game's.
class ScriptedPilot {
public:
    explicit ScriptedPilot(std::uint64_t seed);
    ~ScriptedPilot();
    // Fills this frame's input; call before the frame runs.
    void drive(engine::Engine& e);

private:
    struct State;
    State* state_;
};

// One pilot per process for the desktop screenshot option.
void scriptedPlayerInput(engine::Engine& e, long long frame);

} // namespace content
