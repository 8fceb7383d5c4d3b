// Keeps a widget as wide as its parent allows, up to a largest width (reference pixels), so
// that a bar of buttons fits a narrow phone screen held upright and stays compact on a wide
// one. Its children place themselves by anchors inside it.
#pragma once

#include "platform/engine/component.h"

class FitWidth : public engine::Component {
public:
    float maxWidth = 800;
    float margin = 8; // kept free on each side

    void update() override;
};
