// The controller's start-up, budget, point total, display and palette.
#include "workshop/scr_inventory_craft.h"

#include <algorithm>
#include <string>
#include <vector>

#include "balance/balance.h"
#include "core/game_catalogue.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/port_registry.h"
#include "platform/engine/settings.h"
#include "platform/render/color.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "workshop/half_even.h"
#include "workshop/part_shelf.h"
#include "workshop/scr_btn_box.h"

namespace {

// The label's colours: as authored, and the warning it flashes to (and keeps while the design
// costs more than the budget).
constexpr render::Color kWarning{1.0f, 0.35f, 0.3f, 1};

} // namespace

Scr_InventoryCraft* Scr_InventoryCraft::In() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<Scr_InventoryCraft>() : nullptr;
}

// Ties the name that start() hands to invokeRepeating to the member to run, so both must use the
// same names::calls entry. The static table is built at the first call and shared afterwards.
const engine::MethodTable& Scr_InventoryCraft::methodTable() const {
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::getPoingRe), &Scr_InventoryCraft::getPoingRe),
    };
    return table;
}

float Scr_InventoryCraft::RoundToNearestHalfSaferUP2(float a) {
    return workshop::roundHalfEven(a);
}

// Walks from the hero to its HeroController to the holder, and gives nullptr as soon as one link
// is absent; setPoint() then counts 0.
engine::Entity* Scr_InventoryCraft::partHolder() const {
    engine::Entity* h = hero.get();
    const auto* pc = h ? h->getComponent<HeroController>() : nullptr;
    return pc ? pc->partHolder.get() : nullptr;
}

void Scr_InventoryCraft::start() {
    if (engine::Entity* ghost = draggingGameObject.get()) {
        ghost->setActive(true);
    }
    mobile = true;
    draggingItem = true;
    if (engine::Entity* panel = help.get()) {
        panel->setActive(false);
    }
    getPointMax();
    // Published before the palette and the design are built, so this object and its budget port
    // can already be looked up while those steps run.
    engine().publish(this);
    engine::publishPort<DesignBudgetPort>(engine(), *this);
    getItemCraft(0);
    if (engine().settings().getInt(names::keys::slot0) >= 1) {
        Play_Load_Begin();
    } else {
        CarBegin();
    }
    // The repeated recount brings point back in line with the parts actually under the holder,
    // whatever btnCraft() and refundPart() have added or taken in between.
    invokeRepeating(names::calls::getPoingRe, balance::workshop.pointCheck.first,
                    balance::workshop.pointCheck.every);
}

// Adds the stored extra to the base, caps that sum, then adds the bonus. With a base of 100 and a
// cap of 500, for illustration, a stored 399 gives 499 and a stored 400 or more gives 500, before
// the bonus. A missing pointmax key counts as 0.
void Scr_InventoryCraft::getPointMax() {
    engine::SettingsStore& store = engine().settings();
    point_max = balance::workshop.baseBudget;
    if (!store.hasKey(names::keys::exp)) {
        store.setInt(names::keys::exp, 0);
    }
    const int b = store.hasKey(names::keys::pointmax) ? store.getInt(names::keys::pointmax) : 0;
    // Compared as b against the room left under the cap, so that a stored value near the top
    // of the int range cannot overflow the sum.
    point_max = b >= balance::workshop.budgetCap - balance::workshop.baseBudget
                    ? balance::workshop.budgetCap
                    : balance::workshop.baseBudget + b;
    // The bonus comes after the cap, so point_max may stand above budgetCap until lateUpdate()
    // trims it.
    point_max += balance::workshop.budgetBonus;
}

// Recounts from zero, so repeated calls do not add up. Direct children of the holder are counted;
// one without a VehicleBlock adds nothing.
void Scr_InventoryCraft::setPoint() {
    point = 0;
    if (engine::Entity* holder = partHolder()) {
        for (engine::Entity* child : holder->children()) {
            if (const auto* part = child->getComponent<VehicleBlock>()) {
                point += part->points;
            }
        }
    }
}

void Scr_InventoryCraft::getPoingRe() {
    getPointMax();
    setPoint();
}

void Scr_InventoryCraft::update() {
    if (ui::Slider* slider = slider_point.get()) {
        // The casts keep the fraction: 30 of 120 points gives 0.25, where integer division would
        // give 0. A total of 150 is clamped to 1. A budget of 0 or less shows a full bar, which
        // also avoids dividing by zero.
        slider->value =
            point_max > 0
                ? std::clamp(static_cast<float>(point) / static_cast<float>(point_max), 0.0f, 1.0f)
                : 1.0f;
    }
    if (ui::Label* label = txt_point.get()) {
        label->text = std::to_string(point) + "/" + std::to_string(point_max);
        // Read once, before the first write below: later the label holds a blended colour, and
        // taking that as the base would lose the authored one.
        if (!normalSet_) {
            normal_ = label->color;
            normalSet_ = true;
        }
        const double now = engine().time().time;
        float warn = point > point_max ? 1.0f : 0.0f;
        if (now < flashUntil_) {
            // Two quick blinks over the flash.
            const double left = (flashUntil_ - now) / kFlashSeconds;
            // left falls from 1 to 0 and is cut into quarters: at 0.9 the product 3.6 truncates to
            // 3, odd, so the tint is weak; at 0.6 it truncates to 2, so the warning is full.
            // During the flash this replaces the steady over-budget colour.
            warn = static_cast<int>(left * 4) % 2 == 0 ? 1.0f : 0.35f;
        }
        label->color = render::lerp(normal_, kWarning, warn);
    }
}

void Scr_InventoryCraft::lateUpdate() {
    if (point_max > balance::workshop.budgetCap) {
        point_max = balance::workshop.budgetCap;
    }
}

void Scr_InventoryCraft::flashPoint() {
    flashUntil_ = engine().time().time + kFlashSeconds;
}

void Scr_InventoryCraft::getGG(const std::string& s) {
    engine::logInfo(s);
}

// The old buttons go before the catalogue and the kind are checked, so an absent catalogue or a
// kind outside 0 to 3 adds no new ones.
void Scr_InventoryCraft::getItemCraft(int arg0) {
    engine::Engine& e = engine();
    engine::Entity* container = tranform_inven.get();
    if (container) {
        for (engine::Entity* child : container->children()) {
            e.destroy(child);
        }
    }
    const GameCatalogue* catalogue = GameCatalogue::current();
    if (!catalogue) {
        return;
    }
    const std::vector<std::string>* list = nullptr;
    switch (arg0) {
    case 0:
        list = &catalogue->boxParts;
        break;
    case 1:
        list = &catalogue->jetParts;
        break;
    case 2:
        list = &catalogue->gunParts;
        break;
    case 3:
        list = &catalogue->armorParts;
        break;
    default:
        return;
    }
    for (const std::string& name : *list) {
        engine::Entity* part = PartShelf::find(e, name);
        if (!part) {
            continue;
        }
        engine::Entity* button = e.instantiate(names::templates::BtnItem, {}, {});
        if (!button) {
            continue;
        }
        button->setParent(container, false);
        auto* item = button->getComponent<ScrBtnBox>();
        if (!item) {
            continue;
        }
        const auto* look = part->getComponent<render::SpriteRenderer>();
        if (ui::Image* img = item->item_img.get(); img && look) {
            img->sprite = look->sprite;
        }
        item->item_obj = part;
        // Guns are drawn from two sprites, the part's own and its first child's, so their buttons
        // need a second image on top.
        if (arg0 == 2 && part->childCount() > 0) {
            const auto* second = part->child(0)->getComponent<render::SpriteRenderer>();
            engine::Entity* overlay = e.createEntity("overlay");
            overlay->setPosition({0, 0, 0});
            overlay->setParent(button, false);
            auto* image = overlay->addComponent<ui::Image>();
            image->preserveAspect = true;
            if (const ui::Image* under = item->item_img.get()) {
                // The second picture sits where the first one is, at the button's origin.
                image->anchorMin = under->anchorMin;
                image->anchorMax = under->anchorMax;
                image->pivot = under->pivot;
                image->anchoredPosition = under->anchoredPosition;
                image->sizeDelta = under->sizeDelta;
                image->color = under->color;
            }
            image->raycastTarget = false;
            // Must follow the copy of the colour above, which would otherwise overwrite the zero
            // alpha.
            if (second) {
                image->sprite = second->sprite;
            } else {
                image->color.a = 0; // no second picture: show nothing rather than a plain square
            }
        }
    }
}
