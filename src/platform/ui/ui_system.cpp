/*
 * Routes each frame's pointer events to handler components and its typing to one focused text
 * field. A press resolves a screen point to a widget and then to the nearest entity with active
 * handlers, and is stored in presses_ under its pointer id; moves and the release take their
 * target from that entry. The focused field and the open drop-down are shared state that a press
 * consults before it is delivered. Keyboard input comes last, after the frame's pointer events.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/ui/button.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/text_input.h"
#include "platform/ui/widget.h"

namespace ui {

UiSystem& UiSystem::of(engine::Engine& e) {
    if (UiSystem* s = find(e)) {
        return *s;
    }
    return e.addSystem<UiSystem>(e);
}

void UiSystem::add(Widget& w) {
    // Awake order is nearly creation order; keep the list sorted by creation all the same.
    auto at =
        std::upper_bound(widgets_.begin(), widgets_.end(), w.creationSeq(),
                         [](std::uint64_t seq, const Widget* x) { return seq < x->creationSeq(); });
    widgets_.insert(at, &w);
}

// The list is sorted by creationSeq, so a binary search finds the one place w can be. A widget
// that was never added leaves the list untouched.
void UiSystem::remove(Widget& w) {
    auto at =
        std::lower_bound(widgets_.begin(), widgets_.end(), w.creationSeq(),
                         [](const Widget* x, std::uint64_t seq) { return x->creationSeq() < seq; });
    if (at != widgets_.end() && *at == &w) {
        widgets_.erase(at);
    }
}

// Clears the focus directly instead of through focus(nullptr), so no end-edit listener runs during
// the unload. A pointer still held down finds no press afterwards, and its moves and release are
// ignored.
void UiSystem::sceneUnloading() {
    presses_.clear();
    focused_.reset();
    open_.reset();
}

std::vector<Canvas*> UiSystem::rootCanvases(bool worldSpace) const {
    std::vector<Canvas*> out;
    for (Widget* w : widgets_) {
        auto* c = dynamic_cast<Canvas*>(w);
        if (c && c->isActiveAndEnabled() &&
            (c->renderMode == RenderMode::WorldSpace) == worldSpace && c->isRoot()) {
            out.push_back(c);
        }
    }
    // Must be stable: widgets_ is in creation order, and ties have to keep it. Canvases A, B, C
    // with sortOrder 0, 1, 0 come out as A, C, B, and hit walks that backwards.
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

bool UiSystem::isHeld(std::string_view name) const {
    for (Widget* w : widgets_) {
        if (auto* b = dynamic_cast<Button*>(w); b && b->entity().name() == name && b->held()) {
            return true;
        }
    }
    return false;
}

// Filters at the time of each delivery, so a handler disabled between the press and a drag no
// longer gets the drag.
std::vector<PointerHandler*> UiSystem::handlersOf(const engine::Entity& e) {
    std::vector<PointerHandler*> out;
    for (const auto& c : e.components()) {
        if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->isActiveAndEnabled()) {
            out.push_back(h);
        }
    }
    return out;
}

engine::Entity* UiSystem::handlerEntity(const Widget* w) const {
    // Climbs entities rather than widgets, so a handler on an ancestor without a widget counts
    // too. A null w gives null.
    for (engine::Entity* e = w ? &w->entity() : nullptr; e; e = e->parent()) {
        if (!handlersOf(*e).empty()) {
            return e;
        }
    }
    return nullptr;
}

// Later children are drawn over earlier ones and children over their parent, so the search
// runs in the reverse of drawing order.
Widget* UiSystem::hitTree(const engine::Entity& e, engine::Vec2 p) const {
    const auto& children = e.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        // activeSelf is enough, since the search never descends into an inactive entity and starts
        // at an active canvas. Children are searched before the parent's rectangle is tested, so a
        // child sticking out of its parent can still be hit.
        if ((*it)->activeSelf()) {
            if (Widget* w = hitTree(**it, p)) {
                return w;
            }
        }
    }
    const auto& components = e.components();
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        auto* w = dynamic_cast<Widget*>(it->get());
        if (!w || !w->enabled() || w->destroyed() || !w->raycastTarget) {
            continue;
        }
        if ((w->isGraphic() || !handlersOf(e).empty()) && w->screenRect().contains(p)) {
            return w;
        }
    }
    return nullptr;
}

Widget* UiSystem::hit(engine::Vec2 p) const {
    // An open list is drawn over the canvases, so its options are tested before them.
    if (Dropdown* d = open_.get(); d && d->expanded() && d->optionAt(p) >= 0) {
        return d;
    }
    const std::vector<Canvas*> canvases = rootCanvases(false);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        if (Widget* w = hitTree((*it)->entity(), p)) {
            return w;
        }
    }
    return nullptr;
}

TextInput* UiSystem::focused() const {
    return focused_.get();
}

Dropdown* UiSystem::openDropdown() const {
    return open_.get();
}

void UiSystem::setOpenDropdown(Dropdown* d) {
    open_ = d;
}

void UiSystem::focus(TextInput* input) {
    TextInput* old = focused_.get();
    // Clicking the field that already has focus therefore leaves its caret and blink alone.
    if (old == input) {
        return;
    }
    // Changed before focusLost runs the listeners, so a listener that asks for this same focus
    // again returns at the check above instead of recursing.
    focused_ = input;
    if (old) {
        old->focusLost();
    }
    if (input) {
        input->focusGained(engine_->time().time);
    }
}

namespace {
void deliver(const std::vector<PointerHandler*>& handlers,
             void (PointerHandler::*hook)(const PointerEventData&), const PointerEventData& d) {
    for (PointerHandler* h : handlers) {
        (h->*hook)(d);
    }
}
} // namespace

void UiSystem::pointerDown(const engine::PointerEvent& ev) {
    Dropdown* open = open_.get();
    // Forgets a drop-down that has closed since, so that it does not swallow this press.
    if (open && !open->expanded()) {
        open_.reset();
        open = nullptr;
    }
    // An open drop-down becomes the target without a hit test, even for a press outside its list.
    engine::Entity* target = open ? &open->entity() : handlerEntity(hit(ev.position));
    // Entities are compared, so a press on a child that has no handlers of its own keeps the
    // focus. A press on nothing gives a null target and ends the editing.
    if (TextInput* f = focused_.get(); f && target != &f->entity()) {
        focus(nullptr);
    }
    // Stored even without a target; later events of this pointer then find the entry and deliver
    // nothing.
    presses_[ev.pointerId] = {target, ev.position, ev.position};
    if (target) {
        deliver(handlersOf(*target), &PointerHandler::onPointerDown,
                {ev.pointerId, ev.position, ev.position, {}, false});
    }
}

void UiSystem::pointerMove(const engine::PointerEvent& ev) {
    auto it = presses_.find(ev.pointerId);
    if (it == presses_.end()) {
        return; // hovering
    }
    Press& press = it->second;
    const engine::Vec2 delta = ev.position - press.last;
    // Updated before delivery, so each delta covers one step: from (100, 50) to (104, 50) the
    // handlers get (4, 0).
    press.last = ev.position;
    if (engine::Entity* target = press.target.get()) {
        deliver(handlersOf(*target), &PointerHandler::onDrag,
                {ev.pointerId, ev.position, press.pressPosition, delta, false});
    }
}

void UiSystem::pointerUp(const engine::PointerEvent& ev) {
    auto it = presses_.find(ev.pointerId);
    if (it == presses_.end()) {
        return;
    }
    // Copied because erasing invalidates the iterator, and erased first so that the press is
    // already over when the handlers run.
    const Press press = it->second;
    presses_.erase(it);
    engine::Entity* target = press.target.get();
    if (!target) {
        return;
    }
    // Compares handler entities, not widgets: pressing one child of a button and releasing over
    // another still counts as a click.
    const bool over = handlerEntity(hit(ev.position)) == target;
    deliver(handlersOf(*target), &PointerHandler::onPointerUp,
            {ev.pointerId, ev.position, press.pressPosition, ev.position - press.last, over});
}

void UiSystem::dispatchPointerEvents() {
    // Handlers may create or destroy widgets, never the input: the list stays as it is.
    const auto& events = engine_->input().pointerEvents();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const engine::PointerEvent ev = events[i];
        switch (ev.phase) {
        case engine::PointerPhase::Down:
            pointerDown(ev);
            break;
        case engine::PointerPhase::Move:
            pointerMove(ev);
            break;
        case engine::PointerPhase::Up:
            pointerUp(ev);
            break;
        }
    }
    // A click released this frame has already moved the focus, so the new field takes this frame's
    // typing. On Enter the text typed in the same frame is inserted before the listeners see it.
    if (TextInput* f = focused_.get()) {
        if (!f->isActiveAndEnabled() || !f->interactable) {
            focus(nullptr);
        } else if (f->applyInput(engine_->input())) {
            focus(nullptr);
        }
    }
}

} // namespace ui
