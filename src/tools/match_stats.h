// Counters of what happened in a match on this client, for the headless tool and the
// benchmarks. The game does not know about them: they watch components start and go (the
// engine's component observers) and the remote calls this client runs (the network
// service's observer), and read the game's own state from there.
#pragma once

#include <vector>

namespace engine {
class Engine;
}

namespace tools {

class MatchStats {
public:
    // Starts counting on that engine; stops when destroyed (before the engine goes).
    explicit MatchStats(engine::Engine& e);
    ~MatchStats();
    MatchStats(const MatchStats&) = delete;
    MatchStats& operator=(const MatchStats&) = delete;

    long long botsCreated = 0;    // bots this client controls, as they start
    long long killsByBots = 0;    // "addkill" taken by a bot this client controls
    long long killsByPlayer = 0;  // "addkill" taken by the local player's hero
    long long partsCreated = 0;   // parts (not cores) this client controls, as they start
    long long partsDestroyed = 0; // parts (not cores) destroyed while the match runs
    long long shots = 0;          // projectiles fired
    long long playerShots = 0;    // fired by the local player's vehicle
    long long pickupsTaken = 0;   // pickups taken by a vehicle

    // Kills credited to the local player's hero ("addkill" it took) with no core of another
    // client's vehicle going within a second of the call: a kill is credited with the
    // victim's destruction, so each of these is a kill credited twice (or out of nothing).
    long long killsWithoutVictim() const;

private:
    class Watcher;
    engine::Engine& engine_;
    Watcher* watcher_;
    std::vector<double> playerKillsAt_;     // game time of each "addkill" the player's hero took
    std::vector<double> remoteCoresGoneAt_; // game time each core of another client went
};

} // namespace tools
