// The page's own text field behind the game's text inputs, so that a phone raises its
// on-screen keyboard and every keyboard types the way the browser does (composition, accents,
// autocorrect, paste). While one of the game's TextInputs has the focus, an invisible <input>
// laid over it holds the page's focus, and its text and caret are the truth: after each frame
// they are copied into the TextInput as the field keeps them (TextInput::kept: no control
// characters, at most its characterLimit code points, only what its rule accepts). The page's field
// takes the focus inside the tap or click that focuses the game's field (a phone raises its
// keyboard only for a focus given in a gesture) and follows the game's focus otherwise; when it
// loses the focus by itself (the keyboard's Done, another window) the game's editing ends. The text
// goes in as the field's value, never as markup.
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/object.h"

namespace ui {
class TextInput;
}

namespace webbackend {

struct CanvasGeometry;

class TextFieldBridge {
public:
    // `geometry` is where the canvas is on the page; it must outlive the bridge.
    TextFieldBridge(engine::Engine& engine, const CanvasGeometry& geometry);

    // Inside a pointer release at a screen point (pixels, origin bottom-left): if it lands on an
    // interactable text input, the page's field takes the focus now, with that input's text.
    void pointerReleased(engine::Vec2 screen);
    // True while the page's field has the page's focus: the keys are its own then.
    bool active() const;
    // After each frame: follows the game's focus and copies the page's field into the game's.
    void sync();

private:
    void focusPage(ui::TextInput& input);

    engine::Engine& engine_;
    const CanvasGeometry& geometry_;
    engine::Ref<ui::TextInput> bound_; // the input the page's field stands for
};

} // namespace webbackend
