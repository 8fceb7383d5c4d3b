// The arena population of the match: scatters pickups when the scene opens and keeps their
// number up, one more a second; on the master client it adds one bot a second while the room
// holds fewer heroes than its target.
#pragma once

#include "platform/engine/component.h"

class Control_Map : public engine::Component {
public:
    void start() override;

    // Replace the two targets (benchmarks only; a match never calls these).
    void overrideTargets(int pickups, int heroes);
    int pickupTarget() const { return numBox; }
    int heroTarget() const { return numBot; }

private:
    engine::Routine getMap();
    void addPickup();

    int numBox = 0;
    int numBot = 0;
    int overrideBox = -1;
    int overrideBot = -1;
};
