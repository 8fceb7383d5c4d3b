// Vehicles straight from the content templates, for the tests of parts, growth and weapons:
// a client whose network service is in offline mode and has joined its room, with no scene
// (no arena, no pickups, no holes), so heroes stay where they are put and grow only when a
// test grows them. Header-only, for the hero test program.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/game_catalogue.h"
#include "core/names.h"
#include "hero/gun.h"
#include "hero/hero_controller.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"
#include "platform/render/sprite_renderer.h"
#include "support/game_fixture.h"

namespace partstest {

inline int viewIdOf(const engine::Entity& e) {
    const auto* view = e.getComponent<net::NetworkView>();
    return view ? view->viewId() : 0;
}

// Removes the loose pickups of a match, so that nothing grows a hero behind a test's back.
inline void clearPickups(engine::Engine& e) {
    for (engine::Entity* pickup : e.findAllWithTag(names::tags::BoxI)) {
        e.destroy(pickup);
    }
}

// Parks a hero of a match on open floor, away from the holes, and stops it driving.
inline void park(HeroController& hero, engine::Vec3 at = {20, 15, 0}) {
    hero.baseSpeed = 0;
    hero.entity().setPosition(at);
}

// The hero's own part holder.
inline engine::Entity& holderOf(const HeroController& hero) {
    return *hero.partHolder.get();
}

struct Garage {
    std::unique_ptr<gametest::Client> client;

    explicit Garage(std::uint64_t seed = 1) : client(std::make_unique<gametest::Client>(seed)) {
        net::NetworkService& service = client->net();
        service.setOfflineMode(true);
        service.joinRandomRoom();
        client->frames(2);
    }

    engine::Engine& e() { return client->e(); }
    net::NetworkService& net() { return client->net(); }
    void frames(int n) { client->frames(n); }
    void seconds(float s) { client->seconds(s); }

    // A hero from the "Player" template, as the match room (player) or the arena population
    // (bot) creates it. It has not started yet.
    HeroController* hero(bool bot = false, engine::Vec3 at = {}) {
        engine::Engine::Scope scope(e());
        net::InstantiationData data;
        if (bot) {
            data = {std::string("gust1"), 1};
        } else {
            data = {std::string(), 0};
        }
        engine::Entity* root =
            bot ? net().instantiateRoomObject(names::templates::Player, at, {}, 0, data)
                : net().instantiate(names::templates::Player, at, {}, 0, data);
        return root ? root->getComponent<HeroController>() : nullptr;
    }

    // A part created by networked creation with the given creation data (a hero's view id).
    engine::Entity* part(std::string_view templateName, int heroViewId, engine::Vec3 at = {}) {
        engine::Engine::Scope scope(e());
        return net().instantiate(templateName, at, {}, 0, net::InstantiationData{heroViewId});
    }

    // One growth of the hero with a paid choice (0: random), as a purchase does it. Returns
    // the part it created, or nullptr.
    engine::Entity* grow(HeroController& hero, int choice = 0) {
        engine::Engine::Scope scope(e());
        const int before = holderOf(hero).childCount();
        hero.pendingPurchase = choice;
        hero.grow();
        engine::Entity& holder = holderOf(hero);
        return holder.childCount() > before ? holder.child(holder.childCount() - 1) : nullptr;
    }
};

// What tells one part template from another once a part has been renamed by growth.
struct PartLook {
    PartKind kind = PartKind::none;
    int point = 0;
    float addSpeed = 0, addRotate = 0;
    std::string sprite, shot;

    static PartLook of(const engine::Entity& part) {
        PartLook look;
        if (const auto* box = part.getComponent<VehicleBlock>()) {
            look.kind = box->kind;
            look.point = box->points;
            look.addSpeed = box->speedBonus;
            look.addRotate = box->turnBonus;
        }
        if (const auto* s = part.getComponent<render::SpriteRenderer>()) {
            look.sprite = s->sprite;
        }
        if (const auto* gun = part.getComponent<Gun>()) {
            look.shot = gun->projectileTemplate;
        }
        return look;
    }
    // The look of a fresh part of the named template.
    static PartLook ofTemplate(engine::Engine& e, std::string_view name) {
        engine::Entity* probe = e.instantiate(name);
        PartLook look = of(*probe);
        e.destroy(probe);
        return look;
    }
    bool operator==(const PartLook&) const = default;
};

} // namespace partstest
