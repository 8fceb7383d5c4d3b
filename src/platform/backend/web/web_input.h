// The page's DOM events, turned into engine::Input. Events arrive between frames and are
// gathered into the input of the next frame (the app starts a new input frame right after each
// frame has run). Positions become backing-store pixels of the canvas with the origin at the
// bottom-left: (clientX - left) * pixelWidth / cssWidth, pixelHeight - 1 - (clientY - top) *
// pixelHeight / cssHeight.
//
// The mouse is pointer 0: its left button gives Down on the canvas, then Move while held and
// Up anywhere on the page; its position follows it over the whole page. Each finger touching the
// canvas gets the smallest free pointer id from 1 while it touches (several fingers can hold
// the two turn buttons at once); touch events are consumed, so the browser neither scrolls nor
// makes mouse events from them. Keys are read on the window: the digits 1-6 of the main row,
// Escape, Backspace, Enter, the left and right arrows, Delete, Home and End; while one of the
// game's text inputs has the focus, printable keys become typed text. Only those keys, and
// only while a text input has the focus, are kept from the page; every other key event goes
// through to it untouched. Losing the window's focus releases every key. While the page's text
// field behind a game text input has the focus (web_text_field.h), it types and edits by itself:
// only Enter and Escape reach the game, nothing is kept from the page, and a press on the canvas
// does not take the focus from it. A release of the mouse or of a finger over a game text input
// hands the page's field the focus at once, inside the gesture.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/backend/web/web_text_field.h"
#include "platform/engine/engine.h"

namespace webbackend {

// Where the canvas is on the page and how big its backing store is.
struct CanvasGeometry {
    float left = 0, top = 0;               // CSS pixels
    float cssWidth = 1, cssHeight = 1;     // CSS pixels
    float pixelWidth = 1, pixelHeight = 1; // backing store
};

// A page position (CSS pixels from the viewport's top-left) to engine screen pixels.
engine::Vec2 pageToScreen(float clientX, float clientY, const CanvasGeometry& g);

// The key of a DOM keyboard event (its `code` and `key`), if the game uses it.
bool mapKey(std::string_view code, std::string_view key, engine::Key& out);
// True for a DOM `key` that types one character (one code point, not a named key).
bool isPrintableKey(std::string_view key);

class InputBridge {
public:
    // Registers the DOM callbacks (canvas by CSS selector, keys on the window).
    InputBridge(engine::Engine& engine, std::string canvasSelector);
    ~InputBridge();
    InputBridge(const InputBridge&) = delete;
    InputBridge& operator=(const InputBridge&) = delete;

    void setGeometry(const CanvasGeometry& g) { geometry_ = g; }
    // The page's text field behind the game's text inputs.
    TextFieldBridge& textField() { return textField_; }
    const CanvasGeometry& geometry() const { return geometry_; }
    int fingersDown() const { return static_cast<int>(fingers_.size()); }

    // The callbacks' bodies; they return true when the event is consumed (preventDefault).
    bool mouse(int eventType, float clientX, float clientY, int button);
    bool key(bool down, std::string_view code, std::string_view key, bool repeat, bool ctrl,
             bool alt, bool meta);
    // `phase`: the pointer phase of the changed touch; a cancelled touch ends as Up.
    bool touch(engine::PointerPhase phase, long identifier, float clientX, float clientY);
    void releaseAll();

private:
    bool textFocused() const;

    engine::Engine& engine_;
    std::string selector_;
    CanvasGeometry geometry_;
    bool mouseHeld_ = false;
    std::map<long, int> fingers_; // DOM touch identifier -> pointer id
    TextFieldBridge textField_{engine_, geometry_};
};

} // namespace webbackend
