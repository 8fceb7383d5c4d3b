// Parts of a vehicle: attachment by the hero's view id, names, the core's role, the speed and
// turning bonuses, debris, quitting, and what a second client of the room sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hero/gun.h"
#include "platform/physics/body.h"
#include "support/combat_fixture.h"
#include "support/vehicle_fixture.h"

namespace {

using partstest::Garage;
using partstest::holderOf;
using partstest::viewIdOf;

// Builds small scenes or whole matches, creates or destroys vehicle parts, runs frames and then
// compares the part, its hero and the scene. Creation only places a part; its start, run in the
// next frame, trims its name, notes its full hit points and adds its bonuses to the hero, so the
// tests step at least one frame before they check these. Destruction reverses the bonus and throws
// debris, again seen after a frame. The hero's bonus sums are the shared state, and they change
// only on the client that controls the hero.
TEST(Parts, APartWhoseHeroIsUnknownStaysUnattachedAndIdle) {
    Garage g(1);
    HeroController* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    g.frames(1);
    for (const char* name : {"box_light", "gun_light", "jet_small"}) {
        SCOPED_TRACE(name);
        engine::Entity* part = g.part(name, 9999, {4, 3, 0});
        ASSERT_NE(part, nullptr);
        auto* box = part->getComponent<VehicleBlock>();
        // An unattached part names itself as its hero, so a null check on this reference does not
        // tell attached from unattached.
        EXPECT_EQ(box->hero.get(), part);
        EXPECT_EQ(part->parent(), nullptr);
        EXPECT_EQ(part->position(), (engine::Vec3{4, 3, 0}));
        if (auto* gun = part->getComponent<Gun>()) {
            EXPECT_FALSE(gun->enabled());
        }
        g.frames(1);
        EXPECT_EQ(part->name(), name);
        EXPECT_EQ(hero->speedBonus, 0.0f);
        EXPECT_EQ(holderOf(*hero).childCount(), 0);
        // Destroying a part that never added its bonus must not subtract it either, so the sum
        // stays at 0 rather than going negative.
        g.net().destroy(part);
        g.frames(1);
        EXPECT_EQ(hero->speedBonus, 0.0f);
    }
}

TEST(Parts, APartWithItsHerosViewIdAttachesUnderThePartHolder) {
    Garage g(2);
    HeroController* hero = g.hero(false, {10, 10, 0});
    ASSERT_NE(hero, nullptr);
    // The hero is turned and away from the origin so that local and world values differ. With a
    // holder at the hero's own pose, local (3, -1) is world (11, 13); a part that kept its world
    // position while changing parent would fail the local check below.
    hero->entity().setRotation(engine::Quat::fromZ(90));
    g.frames(1);
    const int heroView = viewIdOf(hero->entity());
    for (const char* name : {"box_heavy", "gun_heavy", "jet_twin", "armor_light"}) {
        SCOPED_TRACE(name);
        engine::Entity* part = g.part(name, heroView, {3, -1, 0});
        ASSERT_NE(part, nullptr);
        auto* box = part->getComponent<VehicleBlock>();
        EXPECT_EQ(box->hero.get(), &hero->entity());
        EXPECT_EQ(part->parent(), hero->partHolder.get());
        // The creation values become local values under the holder.
        EXPECT_EQ(part->localPosition(), (engine::Vec3{3, -1, 0}));
        EXPECT_EQ(part->layer(), g.e().layerFromName("Default"))
            << "the local player's parts keep the template's layer";
        auto* gun = part->getComponent<Gun>();
        // The Gun component and the gun kind must go together: a part with one but not the other
        // fails here.
        EXPECT_EQ(gun != nullptr, box->kind == PartKind::gun);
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
    // The marker goes wherever it stands and however often it occurs, and white space goes from
    // both ends only: " box 2 " keeps its inner space. Names without either, such as "box-2,1",
    // come through unchanged.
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
    HeroController* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    g.frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(created)");
        engine::Entity* part = g.part("box_light", viewIdOf(hero->entity()));
        ASSERT_NE(part, nullptr);
        if (c.given) {
            // The name has to be set before the frame below, because the trimming is done once the
            // part starts.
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
        // Each pass gets its own scene, so the bonus sums begin at zero for the player and for the
        // bot.
        Garage g(4);
        HeroController* hero = g.hero(bot);
        ASSERT_NE(hero, nullptr);
        auto* core = hero->entity().getComponent<VehicleBlock>();
        ASSERT_EQ(core->kind, PartKind::core);
        EXPECT_EQ(core->hero.get(), &hero->entity());
        // These values are set before the first frame because the start reads them: it copies the
        // 17 hit points into the maximum and, for a bot, adds 0.5 and 0.25 to the hero's sums.
        core->speedBonus = 0.5f;
        core->turnBonus = 0.25f;
        core->hitPoints = 17;
        g.frames(1);
        EXPECT_EQ(core->maxHitPoints, 17.0f);
        EXPECT_EQ(core->connected, !bot);
        EXPECT_EQ(hero->speedBonus, bot ? 0.5f : 0.0f);
        EXPECT_EQ(hero->turnBonus, bot ? 0.25f : 0.0f);
    }
}

TEST(Parts, AnAttachedPartsBonusCountsWhileItExists) {
    Garage g(5);
    HeroController* hero = g.hero();
    ASSERT_NE(hero, nullptr);
    g.frames(1);
    engine::Entity* jet = g.grow(*hero, 6);
    engine::Entity* gun = g.grow(*hero, 3);
    ASSERT_NE(jet, nullptr);
    ASSERT_NE(gun, nullptr);
    const VehicleBlock& j = *jet->getComponent<VehicleBlock>();
    const VehicleBlock& k = *gun->getComponent<VehicleBlock>();
    // With a bonus of zero the sums below would hold even if nothing were counted.
    ASSERT_NE(j.speedBonus, 0.0f);
    ASSERT_NE(k.speedBonus, 0.0f);
    EXPECT_EQ(hero->speedBonus, 0.0f) << "bonuses count from the part's start";
    g.frames(1);
    EXPECT_FLOAT_EQ(hero->speedBonus, j.speedBonus + k.speedBonus);
    EXPECT_FLOAT_EQ(hero->turnBonus, j.turnBonus + k.turnBonus);
    EXPECT_EQ(j.maxHitPoints, j.hitPoints);

    // After the jet is gone the gun's bonus alone must remain. The reference j must not be read
    // past the frame that frees the jet.
    const float gunSpeed = k.speedBonus;
    const float gunRotate = k.turnBonus;
    g.net().destroy(jet);
    g.frames(1);
    EXPECT_FLOAT_EQ(hero->speedBonus, gunSpeed);
    EXPECT_FLOAT_EQ(hero->turnBonus, gunRotate);
}

// Finds debris by its exact created name among the root entities only; debris put under a parent
// or renamed would be missed. The pointers are plain, so a caller that runs further frames must
// take a Ref first.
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
    HeroController* hero = c->localHero();
    // The client is returned even without a hero, so that the calling test can report it with its
    // own assertion.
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
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    // A sample of the plain debris is made only to read its sprite. It must be gone before the
    // loop, since debrisIn would count it along with the one piece expected there.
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
        // If both sprites were equal, the check of which one the debris wears could not tell the
        // two cases apart.
        ASSERT_NE(partSprite, plainSprite);
        // The position is kept now because the part cannot be asked once it is destroyed.
        const engine::Vec3 where = part->position();
        c->net().destroy(part);
        c->frames(1);

        const std::vector<engine::Entity*> debris = debrisIn(c->e());
        // Exactly one piece also shows that the debris of the previous pass has gone.
        ASSERT_EQ(debris.size(), 1u);
        engine::Ref<engine::Entity> piece = debris[0];
        EXPECT_EQ(piece->getComponent<render::SpriteRenderer>()->sprite,
                  k.ownSprite ? partSprite : plainSprite);
        EXPECT_EQ(piece->rotation(), engine::Quat::identity());
        const engine::Vec2 v = piece->getComponent<physics::Body>()->velocity;
        EXPECT_LE(v.length(), 7.0f + 1e-4f);
        // The piece may have flown for at most two frames at the top speed of 7 when it is first
        // seen.
        EXPECT_LE(distance(piece->position(), where), 7.0f * 2 * gametest::kFrame + 1e-3f);

        // The two waits bracket the one second of life: still there after 0.9 s, gone after 1.05
        // s. At a speed of 7 the piece would be about 6.3 away at the first check, and the
        // tolerance of 0.25 allows for the frames already flown.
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
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    engine::Entity* jet = nullptr;
    {
        engine::Engine::Scope scope(c->e());
        hero->pendingPurchase = 1;
        hero->grow();
        // A grown part is added as the holder's last child, which is how it is found here.
        jet = holderOf(*hero).child(holderOf(*hero).childCount() - 1);
    }
    c->frames(1);
    const float speed = hero->speedBonus;
    ASSERT_NE(speed, 0.0f);

    // Quitting has to come before the destruction. In the other order the part would throw its
    // debris and take its bonus off the hero, as the tests above show.
    c->e().quit();
    c->net().destroy(jet);
    c->frames(1);
    EXPECT_TRUE(debrisIn(c->e()).empty());
    EXPECT_EQ(hero->speedBonus, speed);
}

// Two clients: a part grown by one attaches to the hero's copy on the other.
TEST(Parts, APartGrownByOneClientAttachesToTheHerosCopyOnTheOther) {
    gametest::Room room;
    gametest::Client& a = room.join(41, 0);
    gametest::Client& b = room.join(42, 0);
    partstest::clearPickups(a.e());
    partstest::clearPickups(b.e());
    room.frames(3);
    HeroController* hero = b.localHero();
    ASSERT_NE(hero, nullptr);
    partstest::park(*hero);
    // Both copies of a hero share one view id, so the id read on b finds the copy on a.
    net::NetworkView* copyView = a.net().find(viewIdOf(hero->entity()));
    ASSERT_NE(copyView, nullptr);
    auto* copy = copyView->entity().getComponent<HeroController>();
    ASSERT_NE(copy, nullptr);
    // Sums are compared with these starting values, so the test does not depend on the heroes
    // beginning without a bonus.
    const float ownBefore = hero->speedBonus;
    const float copyBefore = copy->speedBonus;

    engine::Entity* part = nullptr;
    {
        engine::Engine::Scope scope(b.e());
        hero->pendingPurchase = 4; // the second jet
        hero->grow();
        part = holderOf(*hero).child(holderOf(*hero).childCount() - 1);
    }
    ASSERT_NE(part, nullptr);
    const std::string cell = part->name();
    room.frames(3);

    // The id is kept as a number so that a can still be asked for the part after it has been
    // destroyed.
    const int partView = viewIdOf(*part);
    net::NetworkView* remote = a.net().find(partView);
    ASSERT_NE(remote, nullptr);
    engine::Entity& seen = remote->entity();
    EXPECT_EQ(seen.parent(), copy->partHolder.get());
    EXPECT_EQ(seen.getComponent<VehicleBlock>()->hero.get(), &copy->entity());
    EXPECT_EQ(seen.localPosition(), part->localPosition());
    EXPECT_EQ(seen.name(), GameCatalogue::current()->jetParts.at(1)) << "the cell name is local";
    EXPECT_EQ(part->name(), cell);
    // The same part has a different layer on each client: the kill layer where the hero is
    // controlled elsewhere, the template's own where it is the local player's.
    EXPECT_EQ(seen.layer(), a.e().layerFromName(names::layers::box_kill));
    EXPECT_EQ(part->layer(), b.e().layerFromName("Default"));

    const float bonus = part->getComponent<VehicleBlock>()->speedBonus;
    ASSERT_NE(bonus, 0.0f);
    EXPECT_FLOAT_EQ(hero->speedBonus, ownBefore + bonus);
    EXPECT_FLOAT_EQ(copy->speedBonus, copyBefore) << "counted on the controlling client";

    // The part's bonus comes off only where it was counted: the other copy never had it. (A
    // hero's parts go by its controller's hand once its spawn grace is over, on its first shot.)
    matchtest::endSpawnGrace(*hero);
    room.frames(1);
    b.net().destroy(part);
    room.frames(3);
    EXPECT_EQ(a.net().find(partView), nullptr);
    EXPECT_FLOAT_EQ(hero->speedBonus, ownBefore);
    EXPECT_FLOAT_EQ(copy->speedBonus, copyBefore);
}

} // namespace
