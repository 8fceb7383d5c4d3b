// Pointer events delivered by the UI system. A component that wants them derives from
// PointerHandler as well as from engine::Component (widgets do; so may game components sitting
// on a widget's entity). A press goes to the handlers on the topmost hit widget's entity, or on
// its nearest ancestor that has any; that entity then receives the drag and release events of
// the same pointer, wherever the pointer goes, until it is released. Disabled or inactive
// handlers receive nothing.
#pragma once

#include "platform/engine/math.h"

namespace ui {

struct PointerEventData {
    int pointerId = 0;          // 0 the mouse, 1.. touches
    engine::Vec2 position;      // screen pixels, origin bottom-left
    engine::Vec2 pressPosition; // where this pointer went down
    engine::Vec2 delta;         // since this pointer's previous event
    // On release: the pointer is over the entity that took the press (a click).
    bool overPressed = false;
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEventData&) {}
    virtual void onDrag(const PointerEventData&) {}
    virtual void onPointerUp(const PointerEventData&) {}
};

} // namespace ui
