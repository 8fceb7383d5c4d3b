#include "platform/engine/input.h"

#include <algorithm>

namespace engine {

void Input::beginFrame() {
    std::fill(std::begin(keysDown_), std::end(keysDown_), false);
    pointers_.clear();
    typed_.clear();
}

void Input::pressKey(Key key) {
    const int k = static_cast<int>(key);
    if (!keysHeld_[k]) {
        keysDown_[k] = true;
    }
    keysHeld_[k] = true;
}

void Input::releaseKey(Key key) {
    keysHeld_[static_cast<int>(key)] = false;
}

} // namespace engine
