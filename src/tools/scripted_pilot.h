// The scripted player of the headless match and the screenshots: in the lobby it clicks play
// once the lobby has shown for a while (kLobbySeconds unless told otherwise), and again after
// kLobbySeconds should the click be lost; in a match it steers the local hero towards pickups
// and vehicles the way a person might, and buys parts when it can. Its own random stream
// (from `seed`) never touches the game's.
#pragma once

#include <cstdint>

namespace engine {
class Engine;
}

namespace tools {

class ScriptedPilot {
public:
    static constexpr double kLobbySeconds = 2;

    explicit ScriptedPilot(std::uint64_t seed, double lobbySeconds = kLobbySeconds);
    ~ScriptedPilot();
    ScriptedPilot(const ScriptedPilot&) = delete;
    ScriptedPilot& operator=(const ScriptedPilot&) = delete;
    // Fills this frame's input; call before the frame runs.
    void drive(engine::Engine& e);

private:
    void enterMatch(engine::Engine& e);

    struct State;
    State* state_;
};

// One pilot per process for the desktop screenshot option.
void scriptedPlayerInput(engine::Engine& e, long long frame);

} // namespace tools
