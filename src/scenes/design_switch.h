// The lobby's switch "MY DESIGN": whether a match starts the player's hero with the stored
// design or with the bare core. It shows the stored choice (never set: on once a design is
// stored) with a light beside its caption, and each press turns it over and stores it. With no
// design stored there is nothing to drive: it stands greyed and off.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ui {
class Button;
class Image;
} // namespace ui

class DesignSwitch : public engine::Component {
public:
    static constexpr const char* kCaption = "MY DESIGN";

    engine::Ref<ui::Button> button;
    engine::Ref<ui::Image> light; // lit while the switch is on

    void start() override;
    void toggle(); // the button's press
    // The match will start with the stored design.
    bool on() const;

private:
    void show();
};
