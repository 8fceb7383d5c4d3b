// Runs a match headless: the engine with the game's content, straight into the match scene
// as after the opening scene (online: into the lobby, which connects, and the pilot presses
// play at once), with the scripted pilot at the controls. Shared by the headless tool, the
// benchmarks and the match tests. step() keeps to the first match; stepThrough() plays on as
// a player would, through the player's deaths, lost connections and the scenes between
// matches into the next match.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/names.h"
#include "platform/engine/math.h"

namespace engine {
class Engine;
class SettingsStore;
} // namespace engine
class HeroController;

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
    // Online: the room server ("ws://..." or "wss://...") and the region whose lobby it
    // connects to, as the lobby does, from the stored "server" ("asie" for asia).
    std::string online;
    std::string region = "eu";
    // The settings the game plays with; null: an empty store in memory.
    std::shared_ptr<engine::SettingsStore> settings;
};

// What an online run saw of its room.
struct OnlineSeen {
    std::string room;
    int playersInRoom = 0;    // the most players at once, the keeper not counted
    int playersNow = 0;       // players in the room at the last frame in it
    int remoteHeroesSeen = 0; // distinct heroes of other players
    int remoteBotsSeen = 0;   // distinct bots another client (the keeper) controls
    bool keeperSeen = false;
    // How smoothly other clients' vehicles move here: frames of each remote hero that was
    // seen in the frame before too, and those of them in which it stood still. Vehicles
    // never stop, so a still frame is one where the motion waited for the network.
    long long remoteFrames = 0;
    long long remoteStillFrames = 0;
    double remoteStillShare() const {
        return remoteFrames > 0 ? static_cast<double>(remoteStillFrames) / remoteFrames : 0;
    }
    double secondsInRoom = 0; // game time spent in the room
    // What this client received while in the room, per second.
    double bytesPerSecond() const { return secondsInRoom > 0 ? bytesInRoom / secondsInRoom : 0; }
    double bytesInRoom = 0;
};

class MatchRunner {
public:
    explicit MatchRunner(const MatchDef& def);
    ~MatchRunner();

    // Runs one frame of 1/fps s; false once the scene it opened has been left.
    bool step();
    // Runs one frame of 1/fps s in whatever scene the game is in. False once the game has
    // quit, or once it has been out of both a match and the scene it opened for longer than
    // kMaxSecondsBetweenMatches of game time (stuck() tells which); online, time spent
    // waiting for a room server that does not answer is not counted.
    bool stepThrough();
    static constexpr double kMaxSecondsBetweenMatches = 120;
    bool stuck() const { return stuck_; }
    engine::Engine& engine() { return *engine_; }
    MatchStats& stats() { return *stats_; }
    // The local player's hero, or nullptr once it is gone.
    HeroController* player() const;
    // Still in the scene it opened (the match, usually).
    bool inMatch() const;
    int heroCount() const;
    // Benchmarks only: adds bots at once (as the arena population makes them, one a second)
    // until the room holds `heroes`.
    void fillWithBots(int heroes);
    int partCount() const;
    // Game time of the player's first death, or a negative value while it has not died.
    double playerDiedAt() const { return diedAt_; }
    // Game time of its latest death, or a negative value while it has not died.
    double playerLastDiedAt() const { return lastDiedAt_; }
    // Times the player's hero was killed, over every match so far.
    int playerDeaths() const { return deaths_; }
    // Matches ("room_game") entered so far, the first and the one under way included.
    int matches() const { return matches_; }
    // The player's vehicle as its first match started: its parts (-1 before its hero was
    // seen), and whether they came from the player's design.
    int startParts() const { return startParts_; }
    bool designUsed() const { return designUsed_; }
    // Online: still on the way to the first match (in the lobby, connecting), and what the
    // room showed so far.
    bool connecting() const { return connecting_; }
    // Online, in real time: whether the next frame runs on time. A process the machine left
    // waiting runs its late frames back to back, and what piled up meanwhile arrives at once:
    // its remote vehicles then wait for the network whatever the network did, so such frames
    // are left out of the motion counts.
    void setFrameOnTime(bool onTime) { frameOnTime_ = onTime; }
    const OnlineSeen& online() const { return seen_; }

private:
    void applyTargets();
    void watchRoom();
    void runFrame();
    // Counts matches and deaths from what the frame left behind.
    void watch();

    MatchDef def_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<MatchStats> stats_; // after the engine: it goes first
    std::unique_ptr<ScriptedPilot> pilot_;
    bool sawPlayer_ = false; // the player's hero has been seen in this match
    bool wasInGame_ = false; // in "room_game" after the last frame
    bool stuck_ = false;
    double inPlayAt_ = 0; // game time last seen in a match or in the scene it opened
    double diedAt_ = -1;
    double lastDiedAt_ = -1;
    int deaths_ = 0;
    int matches_ = 0;
    int startParts_ = -1;
    bool designUsed_ = false;
    bool connecting_ = false;
    OnlineSeen seen_;
    std::int64_t bytesAtLastFrame_ = -1;
    std::set<int> heroesSeen_;
    std::set<int> botsSeen_;
    std::map<int, engine::Vec3> remoteAt_; // view id -> position after the last frame
    bool frameOnTime_ = true;
};

} // namespace tools
