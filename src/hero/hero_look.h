// Tints a vehicle so that it reads at a glance: the local player's own vehicle in cool
// colours, other players' vehicles warm, bots red. Visual only.
#pragma once

#include "platform/engine/component.h"

class HeroLook : public engine::Component {
public:
    void lateUpdate() override;

private:
    int lastParts_ = -1;
    int lastKind_ = -1;
};
