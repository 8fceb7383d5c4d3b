/*
 * Polls Escape on each update and asks the device about quitting only when the key went down.
 */
#include "scenes/quit_on_escape_or_back.h"

#include "platform/device/device.h"
#include "platform/engine/engine.h"

void QuitOnEscapeOrBack::update() {
    if (engine().input().keyDown(engine::Key::Escape) && device::current().closesOnQuit()) {
        engine().quit();
    }
}
