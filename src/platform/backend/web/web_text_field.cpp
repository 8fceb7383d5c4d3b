/*
 * Keeps the page's text field and the game's focused text input in step. A pointer release can
 * bind an input early, through focusPage, while sync compares the game's focus with bound_ after
 * each frame. A difference moves or drops the page's focus; a match lets text and caret flow back
 * into the game.
 */
#include "platform/backend/web/web_text_field.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/backend/web/web_input.h"
#include "platform/ui/text_input.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/utf8.h"

EM_JS(void, webjs_text_focus,
      (const char* text, int length, int limit, float left, float top, float width, float height),
      { ArenaWeb.textField.focus(UTF8ToString(text, length), limit, left, top, width, height); });
EM_JS(void, webjs_text_blur, (), { ArenaWeb.textField.blur(); });
EM_JS(int, webjs_text_active, (), { return ArenaWeb.textField.active() ? 1 : 0; });
EM_JS(char*, webjs_text_take, (int* caret), { return ArenaWeb.textField.take(caret); });
EM_JS(int, webjs_text_lost_focus, (), { return ArenaWeb.textField.takeLostFocus() ? 1 : 0; });

namespace webbackend {
namespace {

ui::TextInput* inputAt(engine::Engine& e, engine::Vec2 screen) {
    const ui::UiSystem* ui = ui::UiSystem::find(e);
    ui::Widget* hit = ui ? ui->hit(screen) : nullptr;
    auto* input = hit ? hit->entity().getComponent<ui::TextInput>() : nullptr;
    return input && input->interactable && input->isActiveAndEnabled() ? input : nullptr;
}

} // namespace

TextFieldBridge::TextFieldBridge(engine::Engine& engine, const CanvasGeometry& geometry)
    : engine_(engine), geometry_(geometry) {}

void TextFieldBridge::pointerReleased(engine::Vec2 screen) {
    if (ui::TextInput* input = inputAt(engine_, screen)) {
        focusPage(*input);
        // Bound already, so when the game then focuses the same input, sync finds a match and does
        // not overwrite the page's text again.
        bound_ = input;
    }
}

bool TextFieldBridge::active() const {
    return webjs_text_active() != 0;
}

void TextFieldBridge::focusPage(ui::TextInput& input) {
    // The input's rectangle in CSS pixels of the page, top-left origin.
    const ui::Rect r = input.screenRect();
    const CanvasGeometry& g = geometry_;
    const float sx = g.cssWidth / std::max(g.pixelWidth, 1.0f);
    const float sy = g.cssHeight / std::max(g.pixelHeight, 1.0f);
    const std::string text = input.kept(input.text);
    // Screen y grows upwards and page y downwards, so the top edge is measured from yMax: with
    // 1600 pixels shown as 800 CSS pixels, sy is 0.5 and a yMax of 1500 lands 50 below g.top.
    webjs_text_focus(text.data(), static_cast<int>(text.size()), input.characterLimit,
                     g.left + r.x * sx, g.top + (g.pixelHeight - r.yMax()) * sy, r.width * sx,
                     r.height * sy);
}

void TextFieldBridge::sync() {
    ui::UiSystem* ui = ui::UiSystem::find(engine_);
    ui::TextInput* focused = ui ? ui->focused() : nullptr;
    ui::TextInput* bound = bound_.get();
    if (focused != bound) {
        if (focused) {
            focusPage(*focused);
        } else {
            webjs_text_blur();
        }
        bound_ = focused;
        return;
    }
    if (!focused) {
        return;
    }
    if (webjs_text_lost_focus()) {
        // With both sides null the next sync sees no change and sends no blur.
        bound_ = nullptr;
        ui->focus(nullptr); // ends the editing, as a press elsewhere does
        return;
    }
    int caret = 0;
    if (char* taken = webjs_text_take(&caret)) {
        const std::string text(taken);
        std::free(taken);
        focused->text = focused->kept(text);
        // kept may shorten the text: with 8 characters, caret 8 and a limit of 5, the caret ends
        // at 5.
        focused->caret = std::min(caret, ui::utf8::count(focused->text));
    }
}

} // namespace webbackend
