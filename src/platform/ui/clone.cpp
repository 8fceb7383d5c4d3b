/*
 * Copies an entity and its descendants recursively. cloneTree names the root, copyEntity recreates
 * each entity and walks its components, and copyPlacement fills the layout fields that widgets,
 * labels and images share.
 */
#include "platform/ui/clone.h"

#include <typeinfo>

#include "platform/engine/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

namespace ui {
namespace {

void copyPlacement(const Widget& from, Widget& to) {
    to.anchorMin = from.anchorMin;
    to.anchorMax = from.anchorMax;
    to.pivot = from.pivot;
    to.anchoredPosition = from.anchoredPosition;
    to.sizeDelta = from.sizeDelta;
    to.raycastTarget = from.raycastTarget;
}

engine::Entity* copyEntity(const engine::Entity& source, engine::Entity* parent, std::string name) {
    engine::Engine& e = source.engine();
    engine::Entity* copy = e.createEntity(std::move(name));
    // Set before any component is added, so the components of an inactive template are added to an
    // entity already marked inactive.
    copy->setActive(source.activeSelf());
    copy->setParent(parent, false);
    copy->setTag(source.tag());
    copy->setLayer(source.layer());
    // The local transform is written after setParent, so it ends up equal to the source's whatever
    // the reparenting did to it.
    copy->setLocalPosition(source.localPosition());
    copy->setLocalRotation(source.localRotation());
    copy->setLocalScale(source.localScale());
    for (const auto& c : source.components()) {
        if (const auto* label = dynamic_cast<const Label*>(c.get())) {
            auto* l = copy->addComponent<Label>();
            copyPlacement(*label, *l);
            // Fields are copied one by one, so a field added to Label has to be added here too;
            // the same holds for Image below.
            l->text = label->text;
            l->color = label->color;
            l->fontSize = label->fontSize;
            l->alignment = label->alignment;
            l->bold = label->bold;
            l->setEnabled(label->enabled());
        } else if (const auto* image = dynamic_cast<const Image*>(c.get())) {
            auto* i = copy->addComponent<Image>();
            copyPlacement(*image, *i);
            i->sprite = image->sprite;
            i->color = image->color;
            i->preserveAspect = image->preserveAspect;
            i->cornerRadius = image->cornerRadius;
            i->setEnabled(image->enabled());
        } else if (const auto* widget = dynamic_cast<const Widget*>(c.get());
                   widget && typeid(*widget) == typeid(Widget)) {
            // Reached only when the exact type is Widget, so a Button or Dropdown is skipped
            // rather than turned into a bare widget.
            auto* w = copy->addComponent<Widget>();
            copyPlacement(*widget, *w);
            w->setEnabled(widget->enabled());
        }
    }
    // Children are made in source order and keep their plain names; only the root gets the suffix.
    for (const engine::Entity* child : source.children()) {
        copyEntity(*child, copy, child->name());
    }
    return copy;
}

} // namespace

engine::Entity* cloneTree(const engine::Entity& source, engine::Entity* parent) {
    return copyEntity(source, parent, source.name() + "(Clone)");
}

} // namespace ui
