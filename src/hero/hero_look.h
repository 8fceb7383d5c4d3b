// Makes a vehicle read at a glance: the local player's own vehicle in cool colours, other
// players' warm, bots red; each block darkens as it loses hit points and flashes white when
// it is hit. Visual only: it changes sprite colours and nothing else, and does nothing while no
// frame is drawn (it paints every block afresh once frames are drawn again).
#pragma once

#include <vector>

#include "balance/balance.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/render/color.h"

class VehicleBlock;

class HeroLook : public engine::Component {
public:
    static constexpr float kFlashSeconds = balance::hero.hitFlashSeconds;
    // The tint of the player's own vehicle (the workshop shows its parts in it too).
    static constexpr render::Color kOwn{0.55f, 0.92f, 1.0f, 1};

    void lateUpdate() override;

private:
    struct Block {
        engine::Ref<VehicleBlock> part;
        float lastHp = 0;
        double flashUntil = 0;
    };
    void rebuild();

    std::vector<Block> blocks_;
    int kind_ = -1;
    int childCount_ = -1;
};
