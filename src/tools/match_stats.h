// Counters of what happened in a match on this client, for the headless tool and the
// benchmarks. The game does not know about them: they watch components start and go (the
// engine's component observers) and the remote calls this client runs (the network
// service's observer), and read the game's own state from there.
#pragma once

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

private:
    class Watcher;
    engine::Engine& engine_;
    Watcher* watcher_;
};

} // namespace tools
