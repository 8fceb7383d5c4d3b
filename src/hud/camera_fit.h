// Keeps the match camera's view wide enough on a screen held upright: a landscape screen
// shows the authored 30 units from top to bottom; an upright one shows at least 30 units
// across instead (up to 60 units from top to bottom), so a phone player still sees what is
// beside the vehicle.
#pragma once

#include "balance/balance.h"
#include "platform/engine/component.h"

class CameraFit : public engine::Component {
public:
    float authoredSize = 15; // half the view's height on a landscape screen
    float largestSize = balance::hud.uprightViewHeight / 2;

    void start() override { fit(); }
    void update() override { fit(); }

private:
    void fit();
};
