// Loose pickups, holes and the arena's decorations, in the real match scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "arena/arena_props.h"
#include "arena/pickup.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "support/combat_fixture.h"
#include "support/game_fixture.h"
#include "tools/match_stats.h"

namespace {

using engine::Entity;
using engine::Ref;
using engine::Vec3;

constexpr const char* kPickupEffect = "Eff_pickup(Clone)"; // the taken pickup's effect

// Serves the tests that need one pinned hero in one match. The plain TEST cases further down build
// their own clients instead, for instance to put two in a room or to choose the frame length.
class ArenaTest : public matchtest::PinnedHeroMatch {
protected:
    ArenaTest() : PinnedHeroMatch(9) {}

    std::vector<Entity*> holes() const { return c->e().findAllWithTag(names::tags::Hole); }
};

TEST_F(ArenaTest, TakingAPickupAddsOneBoxAndFivePointsAndGrowsTheHeroWhenItCan) {
    struct Case {
        const char* what;
        bool byPart; // touched by an attached part, away from the core
        bool full;   // the hero is at its part limit
    };
    const Case cases[] = {
        {"core touches", false, false},
        {"a part touches", true, false},
        {"the hero cannot grow", false, true},
    };
    // Puts a part in the holder before the loop, so that child(0) in the second case does not
    // depend on the first case having grown the hero.
    matchtest::addPart(*c, *me, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int limit = me->maxParts;
        if (k.full) {
            // Lowering the limit to the present count leaves no room for one more part, whatever
            // the earlier cases added. The pickup must still be taken and still pay its box and
            // points.
            me->maxParts = me->partHolder->childCount();
        }
        const int parts = me->partHolder->childCount();
        const int boxes = me->boxCount;
        const int score = me->score;
        const long long taken = c->stats->pickupsTaken;
        const Vec3 at = k.byPart ? me->partHolder->child(0)->position() : me->entity().position();
        // The Ref tests false once its entity is destroyed, which is how these tests tell a taken
        // pickup from one that stayed.
        Ref<Entity> pickup = pickupAt(at);
        matchtest::settle(*c);

        EXPECT_FALSE(pickup);
        EXPECT_EQ(me->boxCount, boxes + 1);
        EXPECT_EQ(me->score, score + 5);
        EXPECT_EQ(me->partHolder->childCount(), parts + (k.full ? 0 : 1));
        EXPECT_EQ(c->stats->pickupsTaken, taken + 1);
        me->maxParts = limit;
        c->seconds(1.1f); // let the effect go
    }
}

TEST_F(ArenaTest, APickupsPointsAndBoxStopAtTheTopOfTheIntRange) {
    constexpr int kTop = std::numeric_limits<int>::max();
    struct Case {
        int score, boxes; // before; +5 and +1 would pass the top
    };
    // In the first case the score is 2 below the top, so +5 would pass it by 3 and must end at the
    // top exactly. In the second both values start at the top and must not wrap to a negative
    // number.
    for (const Case& k : {Case{kTop - 2, kTop}, Case{kTop, kTop}}) {
        SCOPED_TRACE(k.score);
        me->score = k.score;
        me->boxCount = k.boxes;
        Ref<Entity> pickup = pickupAt(me->entity().position());
        matchtest::settle(*c);
        // Without this check the second case would pass even if nothing touched the pickup, since
        // its expected values equal its starting ones.
        ASSERT_FALSE(pickup);
        EXPECT_EQ(me->score, kTop);
        EXPECT_EQ(me->boxCount, kTop);
        c->seconds(1.1f); // let the effect go
    }
}

TEST_F(ArenaTest, APickupTouchedByTwoVehiclesInOneStepIsTakenOnce) {
    const Vec3 at = me->entity().position();
    HeroController* bot = matchtest::spawnBot(*c, at + Vec3{0, 0.2f, 0});
    // Stops the bot's scheduled calls, so that its own periodic work cannot disturb the totals
    // compared below.
    bot->cancelInvoke();
    matchtest::pin(*bot, at + Vec3{0, 0.2f, 0});
    c->frame();
    // Either vehicle may be the one that gets the pickup, so the test compares sums over both. A
    // pickup taken twice would show as +2 boxes and +10 points.
    const int boxes = me->boxCount + bot->boxCount;
    const int score = me->score + bot->score;
    const int parts = me->partHolder->childCount() + bot->partHolder->childCount();
    pickupAt(at);
    matchtest::settle(*c);
    EXPECT_EQ(me->boxCount + bot->boxCount, boxes + 1);
    EXPECT_EQ(me->score + bot->score, score + 5);
    EXPECT_EQ(me->partHolder->childCount() + bot->partHolder->childCount(), parts + 1);
    EXPECT_EQ(c->stats->pickupsTaken, 1);
}

TEST_F(ArenaTest, ThePickupEffectShowsWhereThePickupWasForOneSecond) {
    const Vec3 at = me->entity().position();
    pickupAt(at);
    c->frames(2);
    Ref<Entity> effect = c->e().find(kPickupEffect);
    ASSERT_TRUE(effect);
    EXPECT_FLOAT_EQ(effect->position().x, at.x);
    EXPECT_FLOAT_EQ(effect->position().y, at.y);
    // The effect must outlive 0.9 s and be gone after another 0.15 s, so its life is bracketed
    // around one second without depending on the exact frame it ends in.
    c->seconds(0.9f);
    EXPECT_TRUE(effect);
    c->seconds(0.15f);
    EXPECT_FALSE(effect);
}

TEST_F(ArenaTest, APickupTouchedByAnythingButAHeroStays) {
    struct Case {
        const char* tag;
        int layer;
    };
    const int vehicles = c->e().layerFromName(names::layers::box_kill);
    // Two of the things share the box_kill layer, which shows that being on that layer is not
    // enough to take a pickup when the tag is another one.
    const Case cases[] = {{"Untagged", 0}, {"Amm", vehicles}, {"BoxI", vehicles}};
    float x = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tag);
        // The untouched pickups are left in the scene, so each case moves 5 units on, to x = 15,
        // 20 and 25, and its thing meets only its own pickup.
        x += 5;
        Ref<Entity> pickup = pickupAt({x, 50, 0});
        Entity* thing = c->e().createEntity("thing");
        thing->setTag(k.tag);
        thing->setLayer(k.layer);
        thing->setPosition({x, 50, 0});
        thing->addComponent<physics::Body>();
        thing->addComponent<physics::BoxCollider>(engine::Vec2{1, 1});
        matchtest::settle(*c);
        EXPECT_TRUE(pickup);
        c->e().destroy(thing);
    }
    EXPECT_EQ(c->stats->pickupsTaken, 0);
}

TEST_F(ArenaTest, APickupShowsOneOfItsFirstThreeLooks) {
    std::set<std::string> shown;
    // Sixty tries make it practically certain that each of the three looks turns up if they are
    // about equally likely, and that a fourth or fifth look would be noticed if it could be
    // picked.
    for (int i = 0; i < 60; ++i) {
        Entity* pickup = pickupAt({static_cast<float>(i % 10) * 2, 60, 0});
        // The looks must be replaced before the frame runs, because the sprite is chosen from them
        // during that frame.
        pickup->getComponent<Pickup>()->looks = {"a", "b", "c", "d", "e"};
        c->frame();
        shown.insert(pickup->getComponent<render::SpriteRenderer>()->sprite);
        c->e().destroy(pickup);
    }
    EXPECT_EQ(shown, (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(ArenaTest, AHoleTearsOffTheAttachedPartsItTouchesButNeverTheCore) {
    Entity* hole = holes().at(0);
    // A bare core on a hole stays.
    const Vec3 mine = me->entity().position();
    const float hp = matchtest::hpOf(me->entity());
    hole->setPosition(mine);
    matchtest::settle(*c);
    ASSERT_NE(c->localHero(), nullptr);
    EXPECT_FLOAT_EQ(matchtest::hpOf(me->entity()), hp);

    // Away from it, a part comes onto a hole that covers the part but not the core.
    hole->setPosition({40, 0, 0});
    // The hole now lies away from the hero, so the new part is not torn off as soon as it is
    // attached and the assertion on it can hold.
    c->frame();
    Ref<Entity> part = matchtest::addPart(*c, *me, 1);
    ASSERT_TRUE(part);
    const Vec3 away = part->position() - mine;
    const Vec3 out = away * (1.0f / away.length());
    // Continues the line from core to part by 2 units. If the part sits 1 unit to the right of the
    // core, the hole's centre lands 3 units from the core and 2 from the part. The part must not
    // lie on the core, or the division above would be by zero.
    hole->setPosition(part->position() + out * 2.0f);
    matchtest::settle(*c);
    EXPECT_FALSE(part);
    ASSERT_NE(c->localHero(), nullptr);
    EXPECT_FLOAT_EQ(matchtest::hpOf(me->entity()), hp);
}

TEST(HoleOnAnotherClient, OnlyTheControllingClientTearsPartsOff) {
    engine::LogCapture quiet;
    gametest::Room room;
    gametest::Client& a = room.join(31, 0);
    gametest::Client& b = room.join(32, 0);
    room.frames(3);
    // Loose pickups are removed on both clients because one touching the hero would add a part and
    // spoil the count of exactly one.
    matchtest::clearPickups(a);
    matchtest::clearPickups(b);
    HeroController* heroA = a.localHero();
    matchtest::pin(*heroA, {-20, 20, 0});
    matchtest::pin(*b.localHero(), {20, 20, 0});
    matchtest::endSpawnGrace(*heroA);
    room.frames(2);
    matchtest::addPart(a, *heroA, 1);
    room.frames(3);
    HeroController* heroAonB = matchtest::copyOn(b, *heroA);
    ASSERT_EQ(heroAonB->partHolder->childCount(), 1);
    Ref<Entity> partOnB = heroAonB->partHolder->child(0);

    // Only b's hole is moved, so the contact exists only in b's scene, where the hero is a copy
    // controlled by a. The part must therefore survive on both sides.
    b.e().findWithTag(names::tags::Hole)->setPosition(partOnB->position());
    room.frames(6);
    EXPECT_TRUE(partOnB);
    EXPECT_EQ(heroA->partHolder->childCount(), 1);
    // The surviving part alone would not show that b refrained from acting, so the captured log is
    // also searched for an attempt to destroy something b does not own.
    EXPECT_FALSE(matchtest::triedForeignDestroy(quiet));
}

// The arena's moving decorations, at several frame rates.
TEST(ArenaDecorations, HolesTurnBySecondsAndScrRotByFrames) {
    engine::LogCapture quiet;
    for (const float fps : {30.0f, 60.0f, 144.0f}) {
        SCOPED_TRACE(testing::Message() << fps << " frames a second");
        gametest::Client c(3);
        c.loadMatch();
        c.frame({}, 1 / fps); // starts
        Entity* hole = c.e().findWithTag(names::tags::Hole);
        Entity* hub = c.e().find("hub");
        ASSERT_NE(hub->getComponent<TurningDecoration>(), nullptr);
        const float hole0 = hole->rotation().zDegrees();
        const float hub0 = hub->localRotation().zDegrees();
        // Gives 15, 30 and 72 frames for the three rates, each exactly half a second long.
        const int frames = static_cast<int>(std::lround(fps / 2)); // half a second
        c.frames(frames, 1 / fps);
        // Brings the difference into -180 to 180 degrees, so a turn across the wrap still reads
        // correctly: from 350 to 40 is -310, which becomes 50.
        auto turned = [](float from, float to) { return std::remainder(to - from, 360.0f); };
        // Half a second at 100 degrees a second is 50 degrees at each of the frame rates.
        EXPECT_NEAR(turned(hole0, hole->rotation().zDegrees()), 50, 0.05);
        // The hub turns 5 degrees a frame whatever the frame's length: 15 frames give 75 degrees,
        // 30 give 150, and 72 give a full 360, which the remainder turns into 0.
        EXPECT_NEAR(turned(hub0, hub->localRotation().zDegrees()),
                    std::remainder(5.0f * static_cast<float>(frames), 360.0f), 0.05);
    }
}

// Where no frame is drawn the decorations wait: holes and hubs keep their facing and the
// beacons' lines stay where they were; once frames are drawn they carry on.
TEST(ArenaDecorations, WaitWhileNoFrameIsDrawnAndCarryOnAfter) {
    engine::LogCapture quiet;
    gametest::Client c(3);
    c.loadMatch();
    c.frames(2);
    Entity* hole = c.e().findWithTag(names::tags::Hole);
    Entity* hub = c.e().find("hub");
    Entity* arm = c.e().find("arm");
    const auto* line = arm->getComponent<render::LineRenderer>();
    ASSERT_EQ(line->positionCount(), 2);
    const Vec3 lineEnd = line->points[1];
    const engine::Quat hole0 = hole->rotation();
    const engine::Quat hub0 = hub->localRotation();
    c.e().setDrawsFrames(false);
    // Moves the line's far anchor while nothing is drawn. Had it stayed still, an unchanged end
    // point would not prove that the line had stopped updating.
    arm->parent()->parent()->setPosition(lineEnd + Vec3{3, 0, 0});
    c.frames(10);
    EXPECT_EQ(hole->rotation(), hole0);
    EXPECT_EQ(hub->localRotation(), hub0);
    EXPECT_EQ(line->points[1], lineEnd);
    c.e().setDrawsFrames(true);
    c.frames(1);
    EXPECT_NE(hole->rotation(), hole0);
    EXPECT_NE(hub->localRotation(), hub0);
    EXPECT_NEAR(distance(line->points[1], lineEnd + Vec3{3, 0, 0}), 0, 1e-4);
}

TEST(ArenaDecorations, ABoxLineRunsFromItsChildToItsGrandparent) {
    engine::LogCapture quiet;
    gametest::Client c(3);
    c.loadMatch();
    c.frames(2);
    Entity* arm = c.e().find("arm");
    ASSERT_NE(arm->getComponent<BeaconLine>(), nullptr);
    Entity* hub = arm->parent();
    Entity* base = hub->parent();
    Entity* tip = arm->child(0);
    hub->setLocalPosition({0.5f, 0.25f, 0}); // the line ends at the grandparent, not the parent
    const auto* line = arm->getComponent<render::LineRenderer>();
    for (int i = 0; i < 3; ++i) {
        // The anchors move between checks, so a line computed once at the start would fail. Both
        // ends are compared with positions read after the frames have run.
        base->setPosition(base->position() + Vec3{1.5f, -2, 0});
        c.frames(7);
        ASSERT_EQ(line->positionCount(), 2);
        EXPECT_NEAR(distance(line->points[0], tip->position()), 0, 1e-4);
        EXPECT_NEAR(distance(line->points[1], base->position()), 0, 1e-4);
    }
}

} // namespace
