/*
 * Tints a vehicle's sprites by who controls it and how much health each block has left. Each drawn
 * frame, lateUpdate compares the kind of vehicle, the child count and the cached block references
 * with what it last saw; on a difference, rebuild gathers the core's block and those under the
 * part holder again, and all of them are repainted. Otherwise a block is painted only when its hit
 * points moved or its flash ran out, so an unchanged vehicle costs no sprite writes.
 */
#include "hero/hero_look.h"

#include <algorithm>

#include "core/names.h"
#include "hero/hero_controller.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/render/sprite_renderer.h"

namespace {

constexpr render::Color kOtherPlayer{1.0f, 0.78f, 0.42f, 1};
constexpr render::Color kBot{1.0f, 0.55f, 0.5f, 1};
constexpr render::Color kFlash{1, 1, 1, 1};

// Colours the sprites of one block: its own entity and what hangs under it (a turret, a
// nozzle), but not the blocks of a part holder below a core.
void paint(engine::Entity& e, render::Color c, const engine::Entity* skip) {
    // Each sprite keeps its own alpha; the alpha of the colour passed in is not used.
    for (auto* sprite : e.getComponents<render::SpriteRenderer>()) {
        sprite->color = {c.r, c.g, c.b, sprite->color.a};
    }
    for (engine::Entity* child : e.children()) {
        if (child != skip) {
            paint(*child, c, skip);
        }
    }
}

} // namespace

// Each block starts from its present hit points with no flash, so a rebuild cuts short a flash
// under way, and a hit taken since the last frame shows only as a darker shade.
void HeroLook::rebuild() {
    blocks_.clear();
    auto* hero = getComponent<HeroController>();
    auto add = [this](VehicleBlock* part) {
        if (part) {
            blocks_.push_back({part, part->hitPoints, 0});
        }
    };
    add(getComponent<VehicleBlock>());
    if (hero && hero->partHolder) {
        for (engine::Entity* child : hero->partHolder->children()) {
            add(child->getComponent<VehicleBlock>());
        }
    }
}

void HeroLook::lateUpdate() {
    if (!engine().drawsFrames()) {
        kind_ = -1; // repaint everything at the next drawn frame
        return;
    }
    auto* hero = getComponent<HeroController>();
    if (!hero) {
        return;
    }
    // The workshop's hero is the player's own design, though no network view makes it so.
    const bool own = hero->isLocalPlayerHero() || engine().sceneName() == names::scenes::room_craft;
    const int kind = own ? 0 : hero->isBot ? 2 : 1;
    const int children = hero->partHolder ? hero->partHolder->childCount() : 0;
    bool all = false;
    // The count alone would miss one part lost and another gained between two frames, so emptied
    // references are looked for too.
    if (kind != kind_ || children != childCount_ ||
        std::any_of(blocks_.begin(), blocks_.end(), [](const Block& b) { return !b.part; })) {
        kind_ = kind;
        childCount_ = children;
        rebuild();
        all = true;
    }
    const render::Color base = kind == 0 ? kOwn : kind == 1 ? kOtherPlayer : kBot;
    const double now = engine().time().time;
    const engine::Entity* holder = hero->partHolder.get();
    for (Block& b : blocks_) {
        VehicleBlock* part = b.part.get();
        if (!part) {
            continue;
        }
        bool changed = all;
        // A further hit during a flash moves its end back, as the time is set anew.
        if (part->hitPoints < b.lastHp) {
            b.flashUntil = now + kFlashSeconds;
            changed = true;
        } else if (part->hitPoints > b.lastHp) {
            changed = true;
        }
        if (b.flashUntil > 0 && now >= b.flashUntil) {
            b.flashUntil = 0;
            changed = true;
        }
        b.lastHp = part->hitPoints;
        if (!changed) {
            continue;
        }
        // A block without a positive maximum counts as whole, which also keeps the division from a
        // zero.
        const float health = part->maxHitPoints > 0
                                 ? std::clamp(part->hitPoints / part->maxHitPoints, 0.0f, 1.0f)
                                 : 1.0f;
        // The shade runs from 0.45 to 1, so a nearly dead block still shows whose it is: 25 of 100
        // hit points give 0.45 + 0.55 * 0.25 = 0.5875.
        const float shade = 0.45f + 0.55f * health;
        const render::Color c =
            b.flashUntil > 0 ? kFlash
                             : render::Color{base.r * shade, base.g * shade, base.b * shade, 1};
        paint(part->entity(), c, holder);
    }
}
