// Keeps a menu column large on a screen held upright: there the canvas on this entity matches
// the screen's width to `uprightWidth` reference pixels (the column's width and a margin), so
// the column fills the width of a phone instead of shrinking with the screen's short side; on a
// screen wider than tall the canvas keeps its authored scaling. Checked every frame, so a phone
// turned round is laid out anew.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

class UprightFit : public engine::Component {
public:
    float uprightWidth = 600; // reference pixels across a screen held upright

    void start() override;
    void update() override;

private:
    engine::Vec2 authoredResolution_;
    float authoredMatch_ = 0.5f;
};
