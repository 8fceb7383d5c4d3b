/*
 * Registers DOM callbacks that hand each event to an InputBridge, which converts positions, tracks
 * the held mouse button and the touching fingers, and feeds the engine's input. The free callbacks
 * only unpack the event and recover the bridge from the user pointer; their result tells the
 * browser whether the event is consumed. Two kinds of text focus steer the key handling: the
 * page's own field, asked through textField_, and the game's focused input, asked through
 * UiSystem. Releases also go to textField_, still inside the browser's gesture.
 */
#include "platform/backend/web/web_input.h"

#include <emscripten/html5.h>

#include <algorithm>

#include "platform/ui/text_input.h"
#include "platform/ui/ui_system.h"

namespace webbackend {
namespace {

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    return static_cast<InputBridge*>(user)->mouse(type, static_cast<float>(e->clientX),
                                                  static_cast<float>(e->clientY), e->button);
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    return static_cast<InputBridge*>(user)->key(type == EMSCRIPTEN_EVENT_KEYDOWN, e->code, e->key,
                                                e->repeat, e->ctrlKey, e->altKey, e->metaKey);
}

// One DOM event can describe several fingers, including ones that did not change, so only the
// changed touches are passed on, all with the phase of the event.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* bridge = static_cast<InputBridge*>(user);
    engine::PointerPhase phase = engine::PointerPhase::Move;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
        phase = engine::PointerPhase::Down;
    } else if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
        phase = engine::PointerPhase::Up;
    }
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged) {
            bridge->touch(phase, t.identifier, static_cast<float>(t.clientX),
                          static_cast<float>(t.clientY));
        }
    }
    return EM_TRUE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* user) {
    static_cast<InputBridge*>(user)->releaseAll();
    return EM_FALSE;
}

} // namespace

// The vertical axis flips here, and the -1 makes the canvas's top edge the last pixel row. With
// left 10, top 20, a 400x300 CSS size and 800x600 pixels, the page point (110, 20) gives x = 100 *
// 2 = 200 and y = 600 - 1 - 0 = 599.
engine::Vec2 pageToScreen(float clientX, float clientY, const CanvasGeometry& g) {
    // The lower bound keeps a canvas collapsed to zero size from causing a division by zero.
    const float sx = g.pixelWidth / std::max(g.cssWidth, 1e-3f);
    const float sy = g.pixelHeight / std::max(g.cssHeight, 1e-3f);
    return {(clientX - g.left) * sx, g.pixelHeight - 1 - (clientY - g.top) * sy};
}

bool mapKey(std::string_view code, std::string_view key, engine::Key& out) {
    using engine::Key;
    // The digits by their place on the main row, whatever the layout types there.
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '1' && code[5] <= '6') {
        // Relies on the digit keys being consecutive in engine::Key: "Digit3" gives Digit1 + 2.
        out = static_cast<Key>(static_cast<int>(Key::Digit1) + (code[5] - '1'));
        return true;
    }
    struct Named {
        std::string_view name;
        Key key;
    };
    static constexpr Named named[] = {
        {"Escape", Key::Escape},    {"Backspace", Key::Backspace},
        {"Enter", Key::Enter},      {"ArrowLeft", Key::Left},
        {"ArrowRight", Key::Right}, {"Delete", Key::Delete},
        {"Home", Key::Home},        {"End", Key::End},
    };
    // These are matched by key rather than code, so the numpad's Enter, whose code is
    // "NumpadEnter", counts as Enter too.
    for (const Named& n : named) {
        if (key == n.name) {
            out = n.key;
            return true;
        }
    }
    return false;
}

bool isPrintableKey(std::string_view key) {
    if (key.empty()) {
        return false;
    }
    // One UTF-8 code point, and not a control character.
    const auto lead = static_cast<unsigned char>(key[0]);
    // The lead byte tells how long a single code point must be. "é" starts with 0xC3, so 2 bytes
    // are expected and found; "Shift" starts with an ASCII letter, so 1 is expected but 5 are
    // found, and the name is rejected.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    return key.size() == length && (lead >= 0x20 && lead != 0x7f);
}

InputBridge::InputBridge(engine::Engine& engine, std::string canvasSelector)
    : engine_(engine), selector_(std::move(canvasSelector)) {
    const char* canvas = selector_.c_str();
    // Presses must start on the canvas, but moves and releases are heard on the window, so a drag
    // that leaves the canvas still gets its Up.
    emscripten_set_mousedown_callback(canvas, this, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onMouse);
    emscripten_set_touchstart_callback(canvas, this, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(canvas, this, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(canvas, this, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(canvas, this, EM_FALSE, onTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onBlur);
}

InputBridge::~InputBridge() {
    // The callbacks hold this object as their user pointer, so they are unregistered from the same
    // targets before it goes away.
    const char* canvas = selector_.c_str();
    emscripten_set_mousedown_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchstart_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchmove_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchend_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchcancel_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
}

// This is the game's own focus, which can be set while the page's field does not have the page's
// focus; textField_.active() answers for the latter.
bool InputBridge::textFocused() const {
    const ui::UiSystem* ui = ui::UiSystem::find(engine_);
    return ui && ui->focused();
}

bool InputBridge::mouse(int type, float clientX, float clientY, int button) {
    engine::Input& in = engine_.input();
    const engine::Vec2 p = pageToScreen(clientX, clientY, geometry_);
    // The position is updated for every mouse event, including those of other buttons, which
    // produce no pointer event.
    in.setMousePosition(p);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        if (mouseHeld_) {
            in.addPointerEvent({0, engine::PointerPhase::Move, p});
        }
    } else if (button == 0) {
        const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        if (down != mouseHeld_) { // ignores a release without a press (pressed elsewhere)
            mouseHeld_ = down;
            in.addPointerEvent(
                {0, down ? engine::PointerPhase::Down : engine::PointerPhase::Up, p});
            if (!down) {
                textField_.pointerReleased(p);
            }
        }
        // A press on the canvas would take the focus from the page's text field; the game
        // decides instead whether the editing ends.
        return down && textField_.active();
    }
    return false; // the page keeps its own mouse behaviour
}

// The page's field is asked first, then the mapped keys, then typed text; the first of these that
// applies decides the result.
bool InputBridge::key(bool down, std::string_view code, std::string_view key, bool repeat,
                      bool ctrl, bool alt, bool meta) {
    engine::Input& in = engine_.input();
    engine::Key k;
    if (textField_.active()) {
        // The page's text field types and moves its caret itself; the game hears only the
        // keys that end the editing or the game.
        if (mapKey(code, key, k) && (k == engine::Key::Enter || k == engine::Key::Escape)) {
            in.keyEvent(k, down, repeat);
        }
        return false;
    }
    const bool editing = textFocused();
    if (mapKey(code, key, k)) {
        in.keyEvent(k, down, repeat);
        return editing;
    }
    // AltGr comes as Ctrl+Alt on some systems and types characters.
    const bool shortcut = (ctrl || meta) && !(ctrl && alt);
    // Ctrl+V counts as a shortcut and is left to the page, while Ctrl and Alt together do not, so
    // an AltGr character is typed. Only the key going down types, and a held key types again with
    // each repeated keydown.
    if (down && editing && !shortcut && isPrintableKey(key)) {
        in.addTypedText(std::string(key));
        return true;
    }
    return false;
}

bool InputBridge::touch(engine::PointerPhase phase, long identifier, float clientX, float clientY) {
    engine::Input& in = engine_.input();
    const engine::Vec2 p = pageToScreen(clientX, clientY, geometry_);
    auto it = fingers_.find(identifier);
    if (phase == engine::PointerPhase::Down) {
        // A second start for a finger already tracked keeps its id and sends no second Down.
        if (it != fingers_.end()) {
            return true;
        }
        // If ids 1 and 2 are taken and finger 1 lifts, the next finger gets 1 again, although its
        // DOM identifier may be new. Id 0 stays with the mouse.
        int id = 1;
        while (std::any_of(fingers_.begin(), fingers_.end(),
                           [id](const auto& f) { return f.second == id; })) {
            ++id;
        }
        fingers_[identifier] = id;
        in.addPointerEvent({id, phase, p});
        return true;
    }
    if (it == fingers_.end()) {
        return true; // a finger that went down before we were listening
    }
    // The event is sent before the erase below, which would invalidate the iterator holding the
    // id.
    in.addPointerEvent({it->second, phase, p});
    if (phase == engine::PointerPhase::Up) {
        fingers_.erase(it);
        textField_.pointerReleased(p); // inside the gesture: a phone raises its keyboard
    }
    return true;
}

void InputBridge::releaseAll() {
    // A key let go while another window has the focus sends no keyup here, so without this it
    // would stay held.
    engine_.input().releaseAllKeys();
}

} // namespace webbackend
