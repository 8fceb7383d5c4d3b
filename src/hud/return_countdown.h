// The end panel's countdown to the match's own return to the lobby: "back to the lobby in
// 42 s", read from the match HUD each frame, so the player knows the panel will not stay.
#pragma once

#include "platform/engine/component.h"

class ReturnCountdown : public engine::Component {
public:
    void update() override;
};
