// The sound switch: two buttons of which one is shown at a time (element 0 while the sound
// plays, element 1 while it is muted) and the stored choice "audiom" ("on" means muted), which
// sets the master volume to 0 or 1 whenever a scene holding the switch is created. The master
// volume outlives scenes; the choice outlives the program.
#pragma once

#include <array>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class SoundSwitch : public engine::Component {
public:
    std::array<engine::Ref<engine::Entity>, 2> buttons;

    // At creation: applies the stored choice.
    void awake() override;
    void mute();
    void unmute();

private:
    void show(bool muted);
};
