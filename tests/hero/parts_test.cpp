// Parts of a vehicle: attachment by the hero's view id, names, the core's role, the speed and
// turning bonuses, debris, quitting, and what a second client of the room sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hero/gun_control.h"
#include "platform/physics/body.h"
#include "support/vehicle_fixture.h"

namespace {

using partstest::Garage;
using partstest::holderOf;
using partstest::viewIdOf;

TEST(Parts, APartWhoseHeroIsUnknownStaysUnattachedAndIdle) {
    Garage g(1);
    Player_Control* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    g.frames(1);
    for (const char* name : {"box_light", "gun_light", "jet_small"}) {
        SCOPED_TRACE(name);
        engine::Entity* part = g.part(name, 9999, {4, 3, 0});
        ASSERT_NE(part, nullptr);
        auto* box = part->getComponent<ScrBox>();
        EXPECT_EQ(box->player.get(), part);
        EXPECT_EQ(part->parent(), nullptr);
        EXPECT_EQ(part->position(), (engine::Vec3{4, 3, 0}));
        if (auto* gun = part->getComponent<Gun_Control>()) {
            EXPECT_FALSE(gun->enabled());
        }
        g.frames(1);
        EXPECT_EQ(part->name(), name);
        EXPECT_EQ(hero->player_Addspeed, 0.0f);
        EXPECT_EQ(holderOf(*hero).childCount(), 0);
        g.net().destroy(part);
        g.frames(1);
        EXPECT_EQ(hero->player_Addspeed, 0.0f);
    }
}

TEST(Parts, APartWithItsHerosViewIdAttachesUnderThePartHolder) {
    Garage g(2);
    Player_Control* hero = g.hero(false, {10, 10, 0});
    ASSERT_NE(hero, nullptr);
    hero->entity().setRotation(engine::Quat::fromZ(90));
    g.frames(1);
    const int heroView = viewIdOf(hero->entity());
    for (const char* name : {"box_heavy", "gun_heavy", "jet_twin", "armor_light"}) {
        SCOPED_TRACE(name);
        engine::Entity* part = g.part(name, heroView, {3, -1, 0});
        ASSERT_NE(part, nullptr);
        auto* box = part->getComponent<ScrBox>();
        EXPECT_EQ(box->player.get(), &hero->entity());
        EXPECT_EQ(part->parent(), hero->box.get());
        // The creation values become local values under the holder.
        EXPECT_EQ(part->localPosition(), (engine::Vec3{3, -1, 0}));
        EXPECT_EQ(part->layer(), g.e().layerFromName("Default"))
            << "the local player's parts keep the template's layer";
        auto* gun = part->getComponent<Gun_Control>();
        EXPECT_EQ(gun != nullptr, box->typebox == PartKind::gun);
        if (gun) {
            EXPECT_TRUE(gun->enabled());
        }
    }
}

// The start gives back the template's name; a growth's cell name stays.
TEST(Parts, StartRemovesTheCloneMarkerAndTrimsTheName) {
    struct Case {
        const char* given; // nullptr: the name the creation gave
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "box_light"},
        {"  box_light(Clone) \t", "box_light"},
        {"box_light(Clone)(Clone)", "box_light"},
        {"(Clone)box_light", "box_light"},
        {"box1,0", "box1,0"},
        {"box-2,1", "box-2,1"},
        {" box 2 ", "box 2"},
    };
    Garage g(3);
    Player_Control* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    g.frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(created)");
        engine::Entity* part = g.part("box_light", viewIdOf(hero->entity()));
        ASSERT_NE(part, nullptr);
        if (c.given) {
            part->setName(c.given);
        } else {
            EXPECT_EQ(part->name(), "box_light(Clone)");
        }
        g.frames(1);
        EXPECT_EQ(part->name(), c.expected);
    }
}

// A player's core is connected by definition and adds nothing; a bot's core adds its bonus.
TEST(Parts, ThePlayersCoreAddsNoBonusAndABotsCoreDoes) {
    for (bool bot : {false, true}) {
        SCOPED_TRACE(bot ? "bot" : "player");
        Garage g(4);
        Player_Control* hero = g.hero(bot);
        ASSERT_NE(hero, nullptr);
        auto* core = hero->entity().getComponent<ScrBox>();
        ASSERT_EQ(core->typebox, PartKind::core);
        EXPECT_EQ(core->player.get(), &hero->entity());
        core->addSpeed = 0.5f;
        core->addRotate = 0.25f;
        core->hp = 17;
        g.frames(1);
        EXPECT_EQ(core->hpmax, 17.0f);
        EXPECT_EQ(core->ToHero, !bot);
        EXPECT_EQ(hero->player_Addspeed, bot ? 0.5f : 0.0f);
        EXPECT_EQ(hero->player_Addrotate, bot ? 0.25f : 0.0f);
    }
}

TEST(Parts, AnAttachedPartsBonusCountsWhileItExists) {
    Garage g(5);
    Player_Control* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    g.frames(1);
    engine::Entity* jet = g.grow(*hero, 6);
    engine::Entity* gun = g.grow(*hero, 3);
    ASSERT_NE(jet, nullptr);
    ASSERT_NE(gun, nullptr);
    const ScrBox& j = *jet->getComponent<ScrBox>();
    const ScrBox& k = *gun->getComponent<ScrBox>();
    ASSERT_NE(j.addSpeed, 0.0f);
    ASSERT_NE(k.addSpeed, 0.0f);
    EXPECT_EQ(hero->player_Addspeed, 0.0f) << "bonuses count from the part's start";
    g.frames(1);
    EXPECT_FLOAT_EQ(hero->player_Addspeed, j.addSpeed + k.addSpeed);
    EXPECT_FLOAT_EQ(hero->player_Addrotate, j.addRotate + k.addRotate);
    EXPECT_EQ(j.hpmax, j.hp);

    const float gunSpeed = k.addSpeed;
    const float gunRotate = k.addRotate;
    g.net().destroy(jet);
    g.frames(1);
    EXPECT_FLOAT_EQ(hero->player_Addspeed, gunSpeed);
    EXPECT_FLOAT_EQ(hero->player_Addrotate, gunRotate);
}

std::vector<engine::Entity*> debrisIn(engine::Engine& e) {
    std::vector<engine::Entity*> out;
    for (engine::Entity* root : e.roots()) {
        if (root->name() == std::string(names::templates::Eff_box) + "(Clone)") {
            out.push_back(root);
        }
    }
    return out;
}

// A match with the local hero alone, held still, and no pickups.
std::unique_ptr<gametest::Client> quietMatch(std::uint64_t seed) {
    auto c = gametest::offlineMatch(seed, 0, 0);
    Player_Control* hero = c->localHero();
    if (!hero) {
        return c;
    }
    partstest::park(*hero);
    partstest::clearPickups(c->e());
    c->frames(1);
    return c;
}

// Boxes and guns throw debris that looks like them; jets and armor throw the plain debris.
TEST(Parts, ADestroyedPartThrowsDebrisThatFliesOffAndGoesAfterOneSecond) {
    auto c = quietMatch(6);
    Player_Control* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    engine::Entity* plain = c->e().instantiate(names::templates::Eff_box);
    const std::string plainSprite = plain->getComponent<render::SpriteRenderer>()->sprite;
    c->e().destroy(plain);
    c->frames(1);

    struct Case {
        const char* part;
        bool ownSprite;
    };
    for (const Case& k : {Case{"box_heavy", true}, Case{"gun_rapid", true},
                          Case{"jet_strong", false}, Case{"armor_heavy", false}}) {
        SCOPED_TRACE(k.part);
        engine::Entity* part = nullptr;
        {
            engine::Engine::Scope scope(c->e());
            part = c->net().instantiate(k.part, {1, 0, 0}, {}, 0,
                                        net::InstantiationData{viewIdOf(hero->entity())});
        }
        ASSERT_NE(part, nullptr);
        c->frames(1);
        const std::string partSprite = part->getComponent<render::SpriteRenderer>()->sprite;
        ASSERT_NE(partSprite, plainSprite);
        const engine::Vec3 where = part->position();
        c->net().destroy(part);
        c->frames(1);

        const std::vector<engine::Entity*> debris = debrisIn(c->e());
        ASSERT_EQ(debris.size(), 1u);
        engine::Ref<engine::Entity> piece = debris[0];
        EXPECT_EQ(piece->getComponent<render::SpriteRenderer>()->sprite,
                  k.ownSprite ? partSprite : plainSprite);
        EXPECT_EQ(piece->rotation(), engine::Quat::identity());
        const engine::Vec2 v = piece->getComponent<physics::Body>()->velocity;
        EXPECT_LE(v.length(), 7.0f + 1e-4f);
        EXPECT_LE(distance(piece->position(), where), 7.0f * 2 * gametest::kFrame + 1e-3f);

        c->seconds(0.9f);
        ASSERT_TRUE(piece);
        EXPECT_NEAR(distance(piece->position(), where), v.length() * 0.9f, 0.25f);
        c->seconds(0.15f);
        EXPECT_FALSE(piece);
    }
}

// Quitting tears everything down with no debris and no change to the hero's bonuses.
TEST(Parts, QuittingDestroysPartsWithoutDebrisOrBonusChange) {
    auto c = quietMatch(7);
    Player_Control* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    engine::Entity* jet = nullptr;
    {
        engine::Engine::Scope scope(c->e());
        hero->unBox = 1;
        hero->AddBox();
        jet = holderOf(*hero).child(holderOf(*hero).childCount() - 1);
    }
    c->frames(1);
    const float speed = hero->player_Addspeed;
    ASSERT_NE(speed, 0.0f);

    c->e().quit();
    c->net().destroy(jet);
    c->frames(1);
    EXPECT_TRUE(debrisIn(c->e()).empty());
    EXPECT_EQ(hero->player_Addspeed, speed);
}

// Two clients: a part grown by one attaches to the hero's copy on the other.
TEST(Parts, APartGrownByOneClientAttachesToTheHerosCopyOnTheOther) {
    gametest::Room room;
    gametest::Client& a = room.join(41, 0);
    gametest::Client& b = room.join(42, 0);
    partstest::clearPickups(a.e());
    partstest::clearPickups(b.e());
    room.frames(3);
    Player_Control* hero = b.localHero();
    ASSERT_NE(hero, nullptr);
    partstest::park(*hero);
    net::NetworkView* copyView = a.net().find(viewIdOf(hero->entity()));
    ASSERT_NE(copyView, nullptr);
    auto* copy = copyView->entity().getComponent<Player_Control>();
    ASSERT_NE(copy, nullptr);
    const float ownBefore = hero->player_Addspeed;
    const float copyBefore = copy->player_Addspeed;

    engine::Entity* part = nullptr;
    {
        engine::Engine::Scope scope(b.e());
        hero->unBox = 4; // the second jet
        hero->AddBox();
        part = holderOf(*hero).child(holderOf(*hero).childCount() - 1);
    }
    ASSERT_NE(part, nullptr);
    const std::string cell = part->name();
    room.frames(3);

    const int partView = viewIdOf(*part);
    net::NetworkView* remote = a.net().find(partView);
    ASSERT_NE(remote, nullptr);
    engine::Entity& seen = remote->entity();
    EXPECT_EQ(seen.parent(), copy->box.get());
    EXPECT_EQ(seen.getComponent<ScrBox>()->player.get(), &copy->entity());
    EXPECT_EQ(seen.localPosition(), part->localPosition());
    EXPECT_EQ(seen.name(), GameCatalogue::current()->jetParts.at(1)) << "the cell name is local";
    EXPECT_EQ(part->name(), cell);
    EXPECT_EQ(seen.layer(), a.e().layerFromName(names::layers::box_kill));
    EXPECT_EQ(part->layer(), b.e().layerFromName("Default"));

    const float bonus = part->getComponent<ScrBox>()->addSpeed;
    ASSERT_NE(bonus, 0.0f);
    EXPECT_FLOAT_EQ(hero->player_Addspeed, ownBefore + bonus);
    EXPECT_FLOAT_EQ(copy->player_Addspeed, copyBefore) << "counted on the controlling client";

    // The part's bonus comes off only where it was counted: the other copy never had it.
    b.net().destroy(part);
    room.frames(3);
    EXPECT_EQ(a.net().find(partView), nullptr);
    EXPECT_FLOAT_EQ(hero->player_Addspeed, ownBefore);
    EXPECT_FLOAT_EQ(copy->player_Addspeed, copyBefore);
}

} // namespace
