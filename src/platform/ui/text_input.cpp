/*
 * Edits and draws a one-line UTF-8 text field. Typed text goes through insert into take, the
 * filter that kept also runs on an empty string, so typing and pasting obey the same limit and the
 * same accepts rule. The caret counts code points and becomes a byte offset just before a string
 * edit. Which field has the focus is held by the UI system; this code asks it, or hands it a
 * change.
 */
#include "platform/ui/text_input.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/ui/painter.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/utf8.h"

namespace ui {

bool TextInput::focused() const {
    const UiSystem* ui = UiSystem::find(engine());
    return ui && ui->focused() == this;
}

// The caret and the text are both public, so either may have changed since the last edit. A caret
// of 9 in "abc" gives 3, a negative one gives 0.
int TextInput::clampedCaret() const {
    return std::clamp(caret, 0, utf8::count(text));
}

int TextInput::take(std::string& into, std::size_t at, std::string_view typed) const {
    int length = utf8::count(into);
    int taken = 0;
    for (std::size_t i = 0; i < typed.size();) {
        const std::string_view point = utf8::at(typed, i);
        i += point.size();
        const auto first = static_cast<unsigned char>(point[0]);
        // The unsigned first byte matters: as a signed char, the lead byte 0xC3 of an accented
        // letter would be negative and dropped as a control character.
        if (first < 0x20 || first == 0x7F) {
            continue;
        }
        // A full field ends the loop, while a refused character is only skipped, since a later one
        // may still pass. With limit 5 and "abcd" in the field, typing "xyz" takes x and stops at
        // y.
        if (characterLimit > 0 && length >= characterLimit) {
            break;
        }
        if (accepts) {
            // The rule judges the whole text after each single character, so it must also accept
            // the texts passed through on the way to a longer one.
            std::string candidate = into;
            candidate.insert(at, point);
            if (!accepts(candidate)) {
                continue;
            }
        }
        into.insert(at, point);
        // The position moves in bytes but the result counts code points: a two-byte letter adds 2
        // here and 1 to taken, which insert adds to the caret.
        at += point.size();
        ++length;
        ++taken;
    }
    return taken;
}

void TextInput::insert(std::string_view typed) {
    caret = clampedCaret();
    caret += take(text, utf8::offset(text, caret), typed);
}

std::string TextInput::kept(std::string_view pasted) const {
    std::string out;
    take(out, 0, pasted);
    return out;
}

bool TextInput::applyInput(const engine::Input& in) {
    using engine::Key;
    if (!in.typedText().empty()) {
        insert(in.typedText());
    }
    // Needed even after no typing, since insert, which also clamps, has then not run and the edits
    // below rely on a caret within the text.
    caret = clampedCaret();
    if (in.keyDown(Key::Backspace) && caret > 0) {
        // Both ends are byte offsets of whole code points. With a one-byte and a two-byte letter
        // and the caret at 2, bytes 1 to 3 go and the caret becomes 1.
        const std::size_t from = utf8::offset(text, caret - 1);
        text.erase(from, utf8::offset(text, caret) - from);
        --caret;
    }
    if (in.keyDown(Key::Delete) && caret < utf8::count(text)) {
        const std::size_t from = utf8::offset(text, caret);
        text.erase(from, utf8::offset(text, caret + 1) - from);
    }
    if (in.keyDown(Key::Left) && caret > 0) {
        --caret;
    }
    if (in.keyDown(Key::Right) && caret < utf8::count(text)) {
        ++caret;
    }
    if (in.keyDown(Key::Home)) {
        caret = 0;
    }
    if (in.keyDown(Key::End)) {
        caret = utf8::count(text);
    }
    return in.keyDown(Key::Enter);
}

void TextInput::onPointerUp(const PointerEventData& e) {
    if (interactable && e.overPressed) {
        UiSystem::of(engine()).focus(this);
    }
}

void TextInput::onDisable() {
    // The check keeps a field that is being disabled from taking the focus away from another one.
    if (focused()) {
        UiSystem::of(engine()).focus(nullptr);
    }
}

void TextInput::focusGained(double time) {
    focusTime_ = time;
    caret = utf8::count(text);
}

void TextInput::focusLost() {
    // Runs over a copy, because a listener that adds another would change endEdit_ in the middle
    // of the loop.
    const std::vector<std::function<void(const std::string&)>> now = endEdit_;
    for (const auto& f : now) {
        f(text);
    }
}

void TextInput::draw(Painter& p) const {
    const Placement at = placement();
    const PixelRect box = p.toPixels(at.rect);
    if (background.a > 0) {
        p.pass().add(render::RectCmd{box.x, box.y, box.w, box.h, background,
                                     p.pixels(cornerRadius * at.scale), 0});
    }
    const float pad = p.pixels(padding * at.scale);
    const float size = p.pixels(fontSize * at.scale);
    const float inner = std::max(0.0f, box.w - 2 * pad);
    const bool editing = focused();
    // Scrolls the text left just enough to keep the caret inside the box.
    float caretX = 0;
    if (editing) {
        const std::string before = text.substr(0, utf8::offset(text, clampedCaret()));
        caretX = p.measurer().width(before, size, false);
    }
    // With 100 pixels of room and the caret at 130, the text shifts left by 30 and the caret sits
    // on the right edge; a caret at 80 shifts nothing.
    const float scroll = std::max(0.0f, caretX - inner);
    // Opens a clip that the last command of draw closes, so an early return in between would leave
    // the pair unbalanced.
    p.pass().add(render::ClipCmd{true, box.x + pad, box.y, inner, box.h});
    const bool empty = text.empty();
    if (!empty || !placeholder.empty()) {
        render::TextCmd t;
        t.utf8 = empty ? placeholder : text;
        t.x = box.x + pad - scroll;
        t.y = box.y;
        t.w = std::max(inner, p.measurer().width(t.utf8, size, false)) + scroll;
        t.h = box.h;
        t.size = size;
        t.color = empty ? placeholderColor : textColor;
        t.align = render::TextAlign::Left;
        p.pass().add(std::move(t));
    }
    // At 1.3 seconds after the focus the remainder is 0.3 and the caret shows; at 1.7 it is
    // hidden.
    if (editing && std::fmod(p.time() - focusTime_, 1.0) < 0.5) {
        const float caretH = size * 1.1f;
        p.pass().add(render::RectCmd{box.x + pad + caretX - scroll, box.y + (box.h - caretH) / 2,
                                     std::max(1.0f, p.pixels(2 * at.scale)), caretH, textColor, 0,
                                     0});
    }
    p.pass().add(render::ClipCmd{false, 0, 0, 0, 0});
}

} // namespace ui
