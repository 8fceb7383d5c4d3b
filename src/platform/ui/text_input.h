// A one-line text field. A click gives it the keyboard focus (caret at the end); while focused
// it takes the frame's typed text at the caret, keeps at most characterLimit code points, and
// handles Backspace, Delete, Left, Right, Home and End. Enter, a press anywhere else, or losing
// its activity ends the editing and runs the end-edit listeners with the text. The caret
// blinks (half a second on, half off) from the moment of focus. The caret and the limit count
// UTF-8 code points. A field whose texts follow a rule of their own (a player's name) says so
// with `accepts`: a character typed or pasted that would make the text break it is left out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/input.h"
#include "platform/render/color.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/widget.h"

namespace ui {

class TextInput : public Widget, public PointerHandler {
public:
    std::string text;       // UTF-8
    int characterLimit = 0; // 0: none
    // Whether the field may hold a text; empty: any text within the limit.
    std::function<bool(std::string_view)> accepts;
    int caret = 0;           // code points before the caret
    std::string placeholder; // shown while the text is empty
    bool interactable = true;
    float fontSize = 24; // reference pixels
    render::Color textColor{0.1f, 0.1f, 0.12f, 1};
    render::Color placeholderColor{0.45f, 0.45f, 0.5f, 1};
    render::Color background{1, 1, 1, 1};
    float cornerRadius = 6;
    float padding = 8; // reference pixels between the box and the text

    bool focused() const;
    void addEndEditListener(std::function<void(const std::string&)> f) {
        endEdit_.push_back(std::move(f));
    }

    // Inserts at the caret as much as the limit allows (control characters are dropped, and
    // characters `accepts` refuses).
    void insert(std::string_view utf8);
    // What of `pasted` the field keeps as its whole text: what insert() keeps of it into an
    // empty field (the page's own field on the web hands its text over this way).
    std::string kept(std::string_view pasted) const;
    // One frame of keyboard input while focused; true when it ends the editing (Enter).
    bool applyInput(const engine::Input& in);

    void onPointerUp(const PointerEventData& e) override;
    void onDisable() override;

    void draw(Painter& p) const override;
    bool isGraphic() const override { return true; }

private:
    friend class UiSystem;
    void focusGained(double time);
    void focusLost();
    int clampedCaret() const;
    // Puts the characters of `typed` the field takes into `into` at byte `at`; how many.
    int take(std::string& into, std::size_t at, std::string_view typed) const;

    std::vector<std::function<void(const std::string&)>> endEdit_;
    double focusTime_ = 0;
};

} // namespace ui
