// The engine's UI subsystem: the registry of widgets, pointer dispatch and keyboard focus.
// Made on first use by any widget's awake and owned by the engine.
//
// In the pointer slot of the frame (after the per-frame steps) each pointer event of
// engine.input() is handled in order: a press goes to the handlers (pointer_handler.h) of the
// topmost hit widget's entity or its nearest ancestor with handlers, where "topmost" means the
// overlay canvas with the highest sortOrder (ties: the later created), then later siblings
// over earlier ones and children over their parent; inactive entities, disabled widgets and
// widgets with raycastTarget false are skipped. While a drop-down list is open it takes every
// press. A press elsewhere than on the focused text input ends its editing. After the pointer
// events, the focused text input takes the frame's typed text and editing keys.
#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/object.h"
#include "platform/engine/system.h"

namespace ui {

class Button;
class Canvas;
class Dropdown;
class TextInput;
class Widget;
class PointerHandler;

class UiSystem : public engine::EngineSystem {
public:
    explicit UiSystem(engine::Engine& e) : engine_(&e) {}
    static UiSystem& of(engine::Engine& e);
    static UiSystem* find(const engine::Engine& e) { return e.system<UiSystem>(); }

    void dispatchPointerEvents() override;
    void sceneUnloading() override;

    // The on-screen button kit: is the active Button whose entity has this name held.
    bool isHeld(std::string_view buttonEntityName) const;
    // The topmost pointer target under a screen point (pixels, bottom-left), or nullptr.
    Widget* hit(engine::Vec2 screenPoint) const;

    // Root canvases of one render mode that are active and enabled, in drawing order.
    std::vector<Canvas*> rootCanvases(bool worldSpace) const;
    // Every awake widget in creation order.
    const std::vector<Widget*>& widgets() const { return widgets_; }

    TextInput* focused() const;
    // Gives keyboard focus (nullptr: none); the one that loses it ends its editing.
    void focus(TextInput* input);
    Dropdown* openDropdown() const;
    void setOpenDropdown(Dropdown* d);

    void add(Widget& w);
    void remove(Widget& w);

private:
    struct Press {
        engine::Ref<engine::Entity> target; // may be empty: the press hit nothing that listens
        engine::Vec2 pressPosition, last;
    };

    void pointerDown(const engine::PointerEvent& ev);
    void pointerMove(const engine::PointerEvent& ev);
    void pointerUp(const engine::PointerEvent& ev);
    // The entity whose handlers take a press on `w`: w's own or its nearest ancestor's.
    engine::Entity* handlerEntity(const Widget* w) const;
    static std::vector<PointerHandler*> handlersOf(const engine::Entity& e);
    Widget* hitTree(const engine::Entity& e, engine::Vec2 p) const;

    engine::Engine* engine_;
    std::vector<Widget*> widgets_;
    std::map<int, Press> presses_;
    engine::Ref<TextInput> focused_;
    engine::Ref<Dropdown> open_;
};

} // namespace ui
