/*
 * Polls the input in each update and quits on Escape.
 */
#include "scenes/quit_on_escape_or_back.h"

#include "platform/engine/engine.h"

void QuitOnEscapeOrBack::update() {
    if (engine().input().keyDown(engine::Key::Escape)) {
        engine().quit();
    }
}
