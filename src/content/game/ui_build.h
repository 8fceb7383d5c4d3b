// Small builders for the widgets of the scenes, so the scene code reads as layout.
#pragma once

#include <string>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/render/draw_list.h"
#include "platform/ui/button.h"

namespace engine {
class Engine;
class Entity;
} // namespace engine
namespace ui {
class Label;
class Button;
class Image;
} // namespace ui

namespace ui_build {

// Where a widget sits: anchored at a point of its parent (fractions), offset in reference
// pixels, with a size in reference pixels.
struct Place {
    engine::Vec2 anchor{0.5f, 0.5f};
    engine::Vec2 offset;
    engine::Vec2 size{100, 30};
    engine::Vec2 pivot{0.5f, 0.5f};
};

engine::Entity* canvas(engine::Engine& e, const std::string& name, int sortOrder = 0);
engine::Entity* group(engine::Engine& e, engine::Entity* parent, const std::string& name,
                      Place place);
// A group that covers the whole of its parent.
engine::Entity* fill(engine::Engine& e, engine::Entity* parent, const std::string& name);
ui::Label* label(engine::Engine& e, engine::Entity* parent, const std::string& name,
                 const std::string& text, Place place, float fontSize,
                 render::Color color = {1, 1, 1, 1},
                 render::TextAlign align = render::TextAlign::Center);
ui::Image* panel(engine::Engine& e, engine::Entity* parent, const std::string& name, Place place,
                 render::Color color, const std::string& sprite = "ui_panel");
// A button with a caption label as its child.
ui::Button* button(engine::Engine& e, engine::Entity* parent, const std::string& name,
                   const std::string& caption, Place place, float fontSize = 20,
                   const std::string& sprite = "ui_button");

// Calls a method of a component when the button is clicked, while the component lives.
template <class T, class F> void onClick(ui::Button* button, T* target, F method) {
    engine::Ref<T> ref(target);
    button->addListener([ref, method] {
        if (T* t = ref.get()) {
            (t->*method)();
        }
    });
}

} // namespace ui_build
