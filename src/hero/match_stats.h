// Counters of what happened in a match on this client, for the headless tool and the
// benchmarks. Nothing in the game reads them. Present only when the runner adds it.
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/system.h"

struct MatchStats : engine::EngineSystem {
    long long botsCreated = 0;
    long long killsByBots = 0;
    long long killsByPlayer = 0;
    long long partsCreated = 0;
    long long partsDestroyed = 0;
    long long shots = 0;
    long long playerShots = 0; // fired by the local player's vehicle
    long long pickupsTaken = 0;

    // The counters of the current engine, or nullptr when nobody counts.
    static MatchStats* of(engine::Engine& e) { return e.system<MatchStats>(); }
};
