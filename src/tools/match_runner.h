// Runs a match headless: the engine with the game's content, straight into the match scene
// as after the opening scene, with the scripted pilot at the controls. Shared by the
// headless tool, the benchmarks and the match tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/names.h"

namespace engine {
class Engine;
}
class Player_Control;

namespace tools {

class MatchStats;
class ScriptedPilot;

struct MatchDef {
    std::uint64_t seed = 1;
    int fps = 60;
    int bots = -1;     // replaces the hero target when >= 0 (benchmarks)
    int pickups = -1;  // replaces the pickup target when >= 0 (benchmarks)
    bool pilot = true; // steer the local hero with the scripted pilot
    // The scene to open: the match, unless a developer asks for another (the workshop).
    std::string scene = std::string(names::scenes::room_game);
};

class MatchRunner {
public:
    explicit MatchRunner(const MatchDef& def);
    ~MatchRunner();

    // Runs one frame of 1/fps s; false once the scene it opened has been left.
    bool step();
    engine::Engine& engine() { return *engine_; }
    MatchStats& stats() { return *stats_; }
    // The local player's hero, or nullptr once it is gone.
    Player_Control* player() const;
    // Still in the scene it opened (the match, usually).
    bool inMatch() const;
    int heroCount() const;
    // Benchmarks only: adds bots at once (as the arena population makes them, one a second)
    // until the room holds `heroes`.
    void fillWithBots(int heroes);
    int partCount() const;
    // Game time of the player's death, or a negative value while it lives.
    double playerDiedAt() const { return diedAt_; }

private:
    MatchDef def_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<MatchStats> stats_; // after the engine: it goes first
    std::unique_ptr<ScriptedPilot> pilot_;
    bool sawPlayer_ = false;
    double diedAt_ = -1;
};

} // namespace tools
