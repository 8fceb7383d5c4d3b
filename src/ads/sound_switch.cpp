/*
 * Keeps three things in step, the visible button, the stored choice and the master volume, by
 * setting all of them on every change.
 */
#include "ads/sound_switch.h"

#include "core/names.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"

// Any stored value other than "on" counts as sound on, so the volume becomes 1.
void SoundSwitch::awake() {
    const bool muted = engine().settings().getString(names::keys::audiom) == "on";
    show(muted);
    device::current().setMasterVolume(muted ? 0.0f : 1.0f);
}

void SoundSwitch::mute() {
    show(true);
    engine().settings().setString(names::keys::audiom, "on");
    device::current().setMasterVolume(0);
}

void SoundSwitch::unmute() {
    show(false);
    engine().settings().setString(names::keys::audiom, "off");
    device::current().setMasterVolume(1);
}

// Each button is checked separately, so a missing one does not stop the other from switching.
void SoundSwitch::show(bool muted) {
    if (engine::Entity* playing = buttons[0].get()) {
        playing->setActive(!muted);
    }
    if (engine::Entity* silent = buttons[1].get()) {
        silent->setActive(muted);
    }
}
