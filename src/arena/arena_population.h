// The arena population of the match: scatters pickups when the scene opens and keeps their
// number up, one more a second; on the master client it adds one bot a second while the room
// holds fewer heroes than its target.
#pragma once

#include "platform/engine/component.h"

class ArenaPopulation : public engine::Component {
public:
    void start() override;

    // Replace the two targets (benchmarks only; a match never calls these).
    void overrideTargets(int pickups, int heroes);
    // Adds bots at once, each as the population adds one, until the room holds its hero
    // target (benchmarks only; on the master client in a room, like the population's own).
    void fillToTarget();
    int pickupTarget() const { return pickupTarget_; }
    int heroTarget() const { return heroTarget_; }

private:
    engine::Routine keepPopulated();
    void addPickup();
    bool mayAddBot() const;
    void addBot();

    int pickupTarget_ = 0;
    int heroTarget_ = 0;
    int pickupOverride_ = -1;
    int heroOverride_ = -1;
};
