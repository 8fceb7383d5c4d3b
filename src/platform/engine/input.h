// What the player did this frame, as the backend reports it. Screen positions are in pixels
// with the origin at the bottom-left corner of the window (y grows upwards), the same frame
// the cameras map world points into. The backend fills one frame's input before the frame
// runs; the UI turns pointer events into widget events after the per-frame steps.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace engine {

enum class Key {
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Escape,
    Backspace,
    Enter,
    Left,
    Right,
    Delete,
    Home,
    End,
    Count
};

enum class PointerPhase { Down, Move, Up };

struct PointerEvent {
    int pointerId = 0; // 0 the mouse, 1.. touches
    PointerPhase phase = PointerPhase::Down;
    Vec2 position;
};

class Input {
public:
    // Game side.
    bool keyDown(Key key) const { return keysDown_[static_cast<int>(key)]; }
    bool keyHeld(Key key) const { return keysHeld_[static_cast<int>(key)]; }
    Vec2 mousePosition() const { return mouse_; }
    const std::vector<PointerEvent>& pointerEvents() const { return pointers_; }
    const std::string& typedText() const { return typed_; }

    // Backend side: call beginFrame, then report what happened since the last frame.
    void beginFrame();
    void pressKey(Key key);
    void releaseKey(Key key);
    // A key event as the system reports it; `repeat`: the system's auto-repeat of a held key.
    // The auto-repeat of an editing key counts as a new press (holding Backspace keeps
    // deleting); of any other key it changes nothing (holding 1 buys once).
    void keyEvent(Key key, bool down, bool repeat);
    // Releases every key: the window lost the focus, so their releases go elsewhere.
    void releaseAllKeys();
    void setMousePosition(Vec2 p) { mouse_ = p; }
    void addPointerEvent(PointerEvent e) { pointers_.push_back(e); }
    void addTypedText(const std::string& utf8) { typed_ += utf8; }

private:
    bool keysDown_[static_cast<int>(Key::Count)] = {};
    bool keysHeld_[static_cast<int>(Key::Count)] = {};
    Vec2 mouse_;
    std::vector<PointerEvent> pointers_;
    std::string typed_;
};

} // namespace engine
