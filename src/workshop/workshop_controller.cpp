// The controller's start-up, budget, point total, display and palette.
#include "workshop/workshop_controller.h"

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
#include "workshop/design_budget.h"
#include "workshop/palette_button.h"
#include "workshop/part_shelf.h"

namespace {

// The label's colours: as authored, and the warning it flashes to (and keeps while the design
// costs more than the budget).
constexpr render::Color kWarning{1.0f, 0.35f, 0.3f, 1};

} // namespace

// Null when no engine is current, so callers test the result; the instance can be found once
// start() has published it.
WorkshopController* WorkshopController::current() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<WorkshopController>() : nullptr;
}

// The scheduled name and the one start() passes to invokeRepeating must be the same entry, since
// the name is what leads to refreshPoints().
const engine::MethodTable& WorkshopController::methodTable() const {
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::getPoingRe),
                          &WorkshopController::refreshPoints),
    };
    return table;
}

engine::Entity* WorkshopController::partHolder() const {
    engine::Entity* h = hero.get();
    const auto* pc = h ? h->getComponent<HeroController>() : nullptr;
    return pc ? pc->partHolder.get() : nullptr;
}

void WorkshopController::start() {
    if (engine::Entity* ghost = marker.get()) {
        ghost->setActive(true);
    }
    touchPlacement = true;
    partChosen = true;
    if (engine::Entity* panel = helpPanel.get()) {
        panel->setActive(false);
    }
    updateBudget();
    engine().publish(this);
    engine::publishPort<DesignBudgetPort>(engine(), *this);
    showPalette(0);
    // slot0 holds the number of stored parts, so 1 or more means there is a design to rebuild.
    if (engine().settings().getInt(names::keys::slot0) >= 1) {
        loadDesign();
    } else {
        buildDefaultDesign();
    }
    // TouchPlacement and refundPart() may change the total between these calls; the recount then
    // replaces it with the sum over the parts present.
    invokeRepeating(names::calls::getPoingRe, balance::workshop.pointCheck.first,
                    balance::workshop.pointCheck.every);
}

// Creates the exp key when it is missing and leaves an existing value alone. A missing pointmax
// key enters the computation as 0.
void WorkshopController::updateBudget() {
    engine::SettingsStore& store = engine().settings();
    if (!store.hasKey(names::keys::exp)) {
        store.setInt(names::keys::exp, 0);
    }
    budget = workshop::computedBudget(
        store.hasKey(names::keys::pointmax) ? store.getInt(names::keys::pointmax) : 0);
}

// Starts from zero on each call, so parts that have left the holder drop out of the total. Without
// a hero or holder the total is 0.
void WorkshopController::sumDesignPoints() {
    designPoints = 0;
    if (engine::Entity* holder = partHolder()) {
        for (engine::Entity* child : holder->children()) {
            if (const auto* part = child->getComponent<VehicleBlock>()) {
                designPoints += part->points;
            }
        }
    }
}

void WorkshopController::refreshPoints() {
    updateBudget();
    sumDesignPoints();
}

void WorkshopController::update() {
    if (ui::Slider* slider = pointSlider.get()) {
        // Shows the used share of the budget: 45 of 60 points gives 0.75, and 90 of 60 is held at
        // 1. With a budget of 0 or less the division is skipped and the bar is full.
        slider->value =
            budget > 0 ? std::clamp(static_cast<float>(designPoints) / static_cast<float>(budget),
                                    0.0f, 1.0f)
                       : 1.0f;
    }
    if (ui::Label* label = pointLabel.get()) {
        label->text = std::to_string(designPoints) + "/" + std::to_string(budget);
        // The authored colour has to be saved before the label is first tinted below, because each
        // later frame blends from it and not from the label's current colour.
        if (!authoredColourTaken_) {
            authoredColour_ = label->color;
            authoredColourTaken_ = true;
        }
        const double now = engine().time().time;
        float warn = designPoints > budget ? 1.0f : 0.0f;
        if (now < flashUntil_) {
            // Two quick blinks over the flash.
            const double left = (flashUntil_ - now) / kFlashSeconds;
            // The remaining share, times 4, is truncated and its parity picks the tint: 0.8 gives
            // 3 and the weak tint, 0.7 gives 2 and the full one. The last quarter gives 0, so the
            // flash ends on the full warning.
            warn = static_cast<int>(left * 4) % 2 == 0 ? 1.0f : 0.35f;
        }
        label->color = render::lerp(authoredColour_, kWarning, warn);
    }
}

// Holds the budget to the cap whatever updateBudget() last put there.
void WorkshopController::lateUpdate() {
    if (budget > balance::workshop.budgetCap) {
        budget = balance::workshop.budgetCap;
    }
}

// Overwrites the end time, so a refusal during a flash restarts its full length and does not add
// to it.
void WorkshopController::flashPointLabel() {
    flashUntil_ = engine().time().time + kFlashSeconds;
}

void WorkshopController::logText(const std::string& s) {
    engine::logInfo(s);
}

// Empties the palette first, then adds a button for each catalogue name of the kind that has a
// part on the shelf, in catalogue order. Other kinds than 0 to 3 add none.
void WorkshopController::showPalette(int kind) {
    engine::Engine& e = engine();
    engine::Entity* container = paletteRoot.get();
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
    switch (kind) {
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
        auto* item = button->getComponent<PaletteButton>();
        if (!item) {
            continue;
        }
        const auto* look = part->getComponent<render::SpriteRenderer>();
        if (ui::Image* img = item->image.get(); img && look) {
            img->sprite = look->sprite;
        }
        // The button refers to the shelf's part itself, the same entity its picture was taken
        // from.
        item->part = part;
        // A gun's picture has a second layer, kept on the part's first child, which one image
        // cannot show.
        if (kind == 2 && part->childCount() > 0) {
            const auto* second = part->child(0)->getComponent<render::SpriteRenderer>();
            engine::Entity* overlay = e.createEntity("overlay");
            overlay->setPosition({0, 0, 0});
            overlay->setParent(button, false);
            auto* image = overlay->addComponent<ui::Image>();
            image->preserveAspect = true;
            if (const ui::Image* under = item->image.get()) {
                // The second picture sits where the first one is, at the button's origin.
                image->anchorMin = under->anchorMin;
                image->anchorMax = under->anchorMax;
                image->pivot = under->pivot;
                image->anchoredPosition = under->anchoredPosition;
                image->sizeDelta = under->sizeDelta;
                image->color = under->color;
            }
            // The overlay covers the button's picture; as a raycast target it could take the
            // presses meant for the button.
            image->raycastTarget = false;
            // Comes after the colour copy, which would otherwise restore the alpha set to 0 here.
            if (second) {
                image->sprite = second->sprite;
            } else {
                image->color.a = 0; // no second picture: show nothing rather than a plain square
            }
        }
    }
}
