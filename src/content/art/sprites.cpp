/*
 * Finds a sprite by name in one table that pairs names with makers, and draws it on first request.
 * findSprite keeps the finished image in a cache whose slots run parallel to the table, so later
 * requests return the same picture without drawing again. spriteNames lists the names in table
 * order without drawing anything, and pixelsPerUnit gives the scale of a grid cell in the
 * pictures.
 */
#include "content/art/sprites.h"

#include "content/art/sprite_brushes.h"
#include "content/art/sprite_makers.h"

#include <cstddef>
#include <memory>

namespace art {

namespace {

struct Entry {
    const char* name;
    Image (*make)();
};

// A name must appear once, since the lookup stops at the first match. The lambdas capture nothing,
// which lets them convert to the plain function pointer in Entry.
const Entry kSprites[] = {
    {"core", makeCore},
    {"box_light", makeBoxLight},
    {"box_heavy", makeBoxHeavy},
    {"jet_small", [] { return makeJet(0); }},
    {"jet_twin", [] { return makeJet(1); }},
    {"jet_strong", [] { return makeJet(2); }},
    {"gun_base", makeGunBase},
    {"turret_light", makeTurretLight},
    {"turret_heavy", makeTurretHeavy},
    {"turret_spread", makeTurretSpread},
    {"turret_rapid", makeTurretRapid},
    {"armor_light", [] { return makeArmor(0); }},
    {"armor_medium", [] { return makeArmor(1); }},
    {"armor_heavy", [] { return makeArmor(2); }},
    {"shot_light", makeShotLight},
    {"shot_heavy", makeShotHeavy},
    {"shot_spin", makeShotSpin},
    {"shot_rapid", makeShotRapid},
    {"pickup_0", makePickupCrate},
    {"pickup_1", makePickupGem},
    {"pickup_2", makePickupOrb},
    {"hole", makeHole},
    {"debris", makeDebris},
    {"spark", makeSpark},
    {"burst", makeBurst},
    {"floor", makeFloor},
    {"edge", makeEdge},
    {"ui_button", [] { return makeButton(false); }},
    {"ui_button_pressed", [] { return makeButton(true); }},
    {"ui_button_wide", [] { return makeButton(false, kButton, 384, 64); }},
    {"ui_button_wide_pressed", [] { return makeButton(true, kButton, 384, 64); }},
    {"ui_button_gold", [] { return makeButton(false, kButtonGold, 384, 64); }},
    {"ui_button_gold_pressed", [] { return makeButton(true, kButtonGold, 384, 64); }},
    {"ui_panel", makePanel},
    {"ui_round", makeRound},
    {"arrow_left", [] { return mirroredX(makeArrowRight()); }},
    {"arrow_right", makeArrowRight},
    {"craft_cell", makeCraftCell},
    {"craft_cursor", makeCraftCursor},
    {"icon_sound_on", [] { return makeSpeaker(true); }},
    {"icon_sound_off", [] { return makeSpeaker(false); }},
    {"icon_star", makeStar},
    {"white", makeWhite},
};

constexpr std::size_t kSpriteCount = sizeof(kSprites) / sizeof(kSprites[0]);

} // namespace

const Image* findSprite(std::string_view name) {
    static std::unique_ptr<Image> cache[kSpriteCount];
    for (std::size_t i = 0; i < kSpriteCount; ++i) {
        if (name == kSprites[i].name) {
            if (!cache[i]) {
                // If the maker throws, the slot stays empty and the next request tries again.
                cache[i] = std::make_unique<Image>(kSprites[i].make());
            }
            // The cache owns the image and no slot is cleared or replaced, so the pointer stays
            // valid until static objects are destroyed at exit.
            return cache[i].get();
        }
    }
    return nullptr;
}

const std::vector<std::string>& spriteNames() {
    // Filled once, on the first call.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Entry& e : kSprites) {
            out.emplace_back(e.name);
        }
        return out;
    }();
    return names;
}

float pixelsPerUnit() {
    return static_cast<float>(kCell);
}

} // namespace art
