/*
 * Keeps three things in step: the visible button, the stored choice and the device's master
 * volume. Creation reads the choice and applies it; each button handler changes all three.
 */
#include "ads/scr_audio_mute.h"

#include "core/names.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"

void scr_audioMute::awake() {
    // Only the exact text "on" mutes; any other value means sound.
    const bool muted = engine().settings().getString(names::keys::audiom) == "on";
    show(muted);
    device::current().setMasterVolume(muted ? 0.0f : 1.0f);
}

void scr_audioMute::btnMuteOn() {
    show(true);
    engine().settings().setString(names::keys::audiom, "on");
    device::current().setMasterVolume(0);
}

void scr_audioMute::btnMuteOff() {
    show(false);
    engine().settings().setString(names::keys::audiom, "off");
    device::current().setMasterVolume(1);
}

void scr_audioMute::show(bool muted) {
    if (engine::Entity* playing = btnMute[0].get()) {
        playing->setActive(!muted);
    }
    if (engine::Entity* silent = btnMute[1].get()) {
        silent->setActive(muted);
    }
}
