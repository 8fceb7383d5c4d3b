// One block of a vehicle: the hero's core (on the hero entity itself) or a box, jet, gun or
// armor part attached under the hero's part holder. It carries hit points and the speed and
// turning bonuses that count for its hero while it exists, and throws debris when it is
// destroyed in a match. In the workshop the same templates are plain entities whose points
// count towards the design.
#pragma once

#include <array>
#include <vector>

#include "core/part_kind.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/net/net_behaviour.h"
#include "platform/physics/layer_mask.h"

class VehicleBlock final : public net::NetBehaviour {
public:
    int order = 0;
    int points = 0; // what it costs in the workshop
    float hitPoints = 1;
    float maxHitPoints = 0; // the hit points it started with
    float speedBonus = 0;   // added to its hero's speed while it counts (see controlChanged)
    float turnBonus = 0;    // added to its hero's turning while it counts
    PartKind kind = PartKind::box;
    bool connected = false;           // the connectivity check reached it from the core
    engine::Ref<engine::Entity> hero; // the hero this part belongs to; the core: itself
    std::vector<PartSide> sides;      // the sides through which it connects to its neighbours
    physics::LayerMask blockLayers;   // where the connectivity check looks for neighbours

    void onNetworkInstantiate() override;
    void start() override;
    // Control of the part moved to or away from this client (a bot's parts pass with the bot
    // to a new master): its bonuses move with it. They count on the hero's copy of the client
    // that controls the part, and only there; a copy takes off only what it added.
    void controlChanged();
    void onDestroy() override;
    void onApplicationQuit() override { quitting_ = true; }

    // The connectivity check: a part counts as connected when one of its sides reaches back to
    // the part that asked; run on the core, it removes parts cut off from it.
    void spreadConnection(engine::Entity* asker);
    engine::Routine checkConnectivity();

    // The unit vector of a side, in the part's own frame.
    engine::Vec3 direction(PartSide d) const { return sideDirections_[static_cast<int>(d)]; }

private:
    void throwDebris();
    engine::Vec2 sidePoint(PartSide d) const;

    // Whether the bonuses count for this client's copy of the hero (see controlChanged).
    bool addsBonus() const;
    void countBonus(bool on);

    std::array<engine::Vec3, 4> sideDirections_{engine::Vec3{0, 1, 0}, engine::Vec3{0, -1, 0},
                                                engine::Vec3{1, 0, 0}, engine::Vec3{-1, 0, 0}};
    bool quitting_ = false;
    bool bonusCounted_ = false;
};
