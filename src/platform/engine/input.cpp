/*
 * Tracks keys in two arrays: keysHeld_ lasts until a release, while keysDown_ marks new presses
 * and is cleared by beginFrame along with the frame's pointer events and text.
 */
#include "platform/engine/input.h"

#include <algorithm>

namespace engine {
namespace {

// The keys whose auto-repeat counts as a new press: the ones that edit text.
bool repeatsWhenHeld(Key key) {
    return key == Key::Backspace || key == Key::Delete || key == Key::Left || key == Key::Right;
}

} // namespace

void Input::beginFrame() {
    std::fill(std::begin(keysDown_), std::end(keysDown_), false);
    pointers_.clear();
    typed_.clear();
}

void Input::pressKey(Key key) {
    const int k = static_cast<int>(key);
    // A key that is already held sets no new down flag.
    if (!keysHeld_[k]) {
        keysDown_[k] = true;
    }
    keysHeld_[k] = true;
}

void Input::releaseKey(Key key) {
    keysHeld_[static_cast<int>(key)] = false;
}

void Input::keyEvent(Key key, bool down, bool repeat) {
    if (!down) {
        releaseKey(key);
    } else if (!repeat) {
        pressKey(key);
    } else if (repeatsWhenHeld(key)) {
        // Clearing the held flag first makes pressKey see a new press.
        releaseKey(key);
        pressKey(key);
    }
}

void Input::releaseAllKeys() {
    std::fill(std::begin(keysHeld_), std::end(keysHeld_), false);
}

} // namespace engine
