// Helpers of the match tests: bots placed by hand, heroes pinned to a spot, parts added on
// demand and projectiles dropped onto a part, all on the real game in a real engine.
#pragma once

#include <string>
#include <vector>

#include "hero/hero_controller.h"
#include "hero/projectile.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"
#include "support/game_fixture.h"

#include <gtest/gtest.h>

namespace matchtest {

// Keeps a hero where the test put it, facing +x: restores both after the hero's own step, so
// contacts and sensing see the vehicle exactly there.
class Pin : public engine::Component {
public:
    engine::Vec3 at;
    void lateUpdate() override {
        entity().setPosition(at);
        entity().setRotation(engine::Quat::identity());
    }
};

inline void pin(HeroController& hero, engine::Vec3 at) {
    Pin* p = hero.entity().getComponent<Pin>();
    if (!p) {
        p = hero.entity().addComponent<Pin>();
    }
    p->at = at;
    hero.entity().setPosition(at);
    hero.entity().setRotation(engine::Quat::identity());
}

// A bot created the way the arena population creates one (room-owned, data (name, 1)), then
// started by one frame.
inline HeroController* spawnBot(gametest::Client& c, engine::Vec3 at,
                                const std::string& name = "gust500") {
    engine::Entity* bot = nullptr;
    {
        engine::Engine::Scope scope(c.e());
        bot = c.net().instantiateRoomObject(names::templates::Player, at, {}, 0,
                                            net::InstantiationData{name, 1});
    }
    c.frame();
    return bot ? bot->getComponent<HeroController>() : nullptr;
}

// The hero's copy on another client, found by the view id both copies share.
inline HeroController* copyOn(gametest::Client& c, const HeroController& hero) {
    const net::NetworkView* view = hero.networkView();
    net::NetworkView* there = view ? c.net().find(view->viewId()) : nullptr;
    return there ? there->entity().getComponent<HeroController>() : nullptr;
}

// Grows the hero by one part of a paid choice (1 to 6) on its controlling client and starts
// it; returns the new part, or nullptr when none was added.
inline engine::Entity* addPart(gametest::Client& c, HeroController& hero, int choice) {
    const int before = hero.partHolder->childCount();
    {
        engine::Engine::Scope scope(c.e());
        hero.pendingPurchase = choice;
        hero.grow();
    }
    if (hero.partHolder->childCount() == before) {
        return nullptr;
    }
    engine::Entity* part = hero.partHolder->child(before);
    c.frame();
    return part;
}

// A projectile of the shooter resting on `at`, on this client only; on the layer that
// touches every vehicle.
inline engine::Entity* dropShot(gametest::Client& c, engine::Entity* shooter, engine::Vec3 at,
                                float atk) {
    engine::Engine::Scope scope(c.e());
    engine::Entity* shot = c.e().instantiate("amm_light", at, {});
    auto* amm = shot->getComponent<Projectile>();
    amm->shooter = shooter;
    amm->damage = atk;
    shot->setLayer(c.e().layerFromName(names::layers::amm_kill));
    return shot;
}

// Ends the spawn grace of a player's hero as its first shot does (its controlling client tells
// every copy and the room), so that it takes damage from the next frames on.
inline void endSpawnGrace(HeroController& hero) {
    engine::Engine::Scope scope(hero.engine());
    hero.gunFired();
}

// Frames enough for at least two physics steps and for deferred destruction to finish.
inline void settle(gametest::Client& c) {
    c.frames(4);
}

// Removes every loose pickup, so nothing grows a hero behind the test's back.
inline void clearPickups(gametest::Client& c) {
    for (engine::Entity* pickup : c.e().findAllWithTag(names::tags::BoxI)) {
        c.e().destroy(pickup);
    }
    c.frame();
}

inline std::vector<engine::Ref<engine::Entity>> partsOf(const HeroController& hero) {
    std::vector<engine::Ref<engine::Entity>> parts;
    for (engine::Entity* part : hero.partHolder->children()) {
        parts.emplace_back(part);
    }
    return parts;
}

// True when some client asked the network service to destroy a copy it does not control.
inline bool triedForeignDestroy(const engine::LogCapture& log) {
    for (const std::string& line : log.lines()) {
        if (line.find("refused: another client controls it") != std::string::npos) {
            return true;
        }
    }
    return false;
}

inline float hpOf(const engine::Entity& e) {
    return e.getComponent<VehicleBlock>()->hitPoints;
}

// The local hero pinned at (-10, 20) facing a still bot of that name pinned at (10, 20), in a
// match cleared of pickups; nullptr fields when either is missing.
struct PinnedDuel {
    HeroController* me = nullptr;
    HeroController* bot = nullptr;
};
inline PinnedDuel pinnedDuel(gametest::Client& c, const std::string& botName) {
    clearPickups(c);
    PinnedDuel d;
    d.me = c.localHero();
    if (!d.me) {
        return d;
    }
    pin(*d.me, {-10, 20, 0});
    d.bot = spawnBot(c, {10, 20, 0}, botName);
    if (d.bot) {
        d.bot->cancelInvoke();
        pin(*d.bot, {10, 20, 0});
    }
    return d;
}

// The local heroes of two clients of one room, a's pinned at (-20, 20) and b's at (20, 20),
// in matches cleared of pickups; nullptr fields when either is missing.
struct PinnedPlayers {
    HeroController* a = nullptr;
    HeroController* b = nullptr;
};
inline PinnedPlayers pinPlayers(gametest::Client& a, gametest::Client& b) {
    clearPickups(a);
    clearPickups(b);
    PinnedPlayers p{a.localHero(), b.localHero()};
    if (p.a && p.b) {
        pin(*p.a, {-20, 20, 0});
        pin(*p.b, {20, 20, 0});
    }
    return p;
}

// An offline match with no bots and no pickups of the arena's own; the local hero, `me`, is
// pinned on the left, where no hole reaches.
class PinnedHeroMatch : public ::testing::Test {
protected:
    explicit PinnedHeroMatch(std::uint64_t seed) : seed_(seed) {}

    void SetUp() override {
        c = gametest::offlineMatch(seed_, 0, 1);
        clearPickups(*c);
        me = c->localHero();
        ASSERT_NE(me, nullptr);
        pin(*me, {-10, 20, 0});
        endSpawnGrace(*me);
        c->frame();
    }

    engine::Entity* pickupAt(engine::Vec3 at) {
        engine::Engine::Scope scope(c->e());
        return c->e().instantiate(names::templates::BoxI, at, {});
    }

    engine::LogCapture quiet;
    std::unique_ptr<gametest::Client> c;
    HeroController* me = nullptr;

private:
    std::uint64_t seed_;
};

} // namespace matchtest
