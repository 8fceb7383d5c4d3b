// Bots: target sensing, the choice of destination, the bot's own driving and firing, in an
// offline match where this client is the master and so controls every bot.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "hero/projectile.h"
#include "hero/proximity_sensor.h"
#include "support/combat_fixture.h"
#include "support/game_fixture.h"
#include "tools/match_stats.h"

namespace {

using engine::Entity;
using engine::Ref;
using engine::Vec3;

class BotsTest : public matchtest::PinnedHeroMatch {
protected:
    BotsTest() : PinnedHeroMatch(13) {}

    // A bot whose only periodic work left is sensing, standing still where it is put.
    HeroController* sensingBot(Vec3 at) {
        HeroController* bot = matchtest::spawnBot(*c, at);
        // getSensor is left running, so the three-second sensing still happens. With getMove gone,
        // a change of destination can come only from sensing or from lookAround().
        for (auto call : {names::calls::getMove, names::calls::creBotBuild,
                          names::calls::setScoreai, names::calls::setafk}) {
            bot->cancelInvoke(call);
        }
        // Without speed the bot keeps a destination without driving to it, so distances set up by
        // a test stay as they are.
        bot->baseSpeed = 0;
        matchtest::pin(*bot, at);
        c->frame();
        return bot;
    }

    // The bot's destination becomes what it sees now.
    static void lookAround(HeroController& bot) {
        // The pulse has to come first: it refreshes what the sensor detects, and the choice is
        // made from that.
        bot.proximitySensor->pulse();
        bot.chooseBotDestination();
    }
};

bool onWholeUnitsInWanderSquare(Vec3 p) {
    // The square is half open: -60 is a possible coordinate, 60 is not.
    return p.x == std::floor(p.x) && p.y == std::floor(p.y) && p.z == 0 && p.x >= -60 && p.x < 60 &&
           p.y >= -60 && p.y < 60;
}

TEST_F(BotsTest, WithoutPickupsABotWandersTheSquareAndMovesOnWithinThreeSecondsOfArriving) {
    HeroController* bot = matchtest::spawnBot(*c, {30, -20, 0});
    bot->cancelInvoke(names::calls::creBotBuild); // unarmed: the pinned hero is left alone
    std::set<std::pair<float, float>> destinations;
    Vec3 dest = bot->botDestination();
    double arrivedAt = -1;
    for (int f = 0; f < 60 * 60; ++f) {
        c->frame();
        const double now = c->e().time().time;
        const Vec3 here = bot->entity().position();
        // The bot may overshoot the wander square, whose edge is at 60, by up to 15.
        ASSERT_LE(std::fabs(here.x), 75);
        ASSERT_LE(std::fabs(here.y), 75);
        // A new destination starts a new trip, so the arrival time is forgotten.
        if (!(bot->botDestination() == dest)) {
            dest = bot->botDestination();
            ASSERT_TRUE(onWholeUnitsInWanderSquare(dest)) << dest.x << ", " << dest.y;
            destinations.insert({dest.x, dest.y});
            arrivedAt = -1;
            continue;
        }
        // -1 means not arrived yet. Only the first frame within 10 is noted, so a bot that circles
        // its destination can't restart the clock.
        if (arrivedAt < 0 && (dest - here).xy().length() < 10) {
            arrivedAt = now;
        }
        // One frame of slack, because arrival and the new choice are both seen only after a whole
        // frame.
        ASSERT_FALSE(arrivedAt >= 0 && now - arrivedAt > 3.0 + gametest::kFrame)
            << "still heading for " << dest.x << ", " << dest.y << " since " << arrivedAt;
    }
    EXPECT_GE(destinations.size(), 8u) << "every 10 s, and on each arrival";
}

TEST_F(BotsTest, ABotHeadsForTheNearestPickupItsSensorDetects) {
    const Vec3 at{30, -20, 0};
    HeroController* bot = sensingBot(at);
    // The pickups are about 3.6, 5 and 15 away, so the expected order doesn't depend on the order
    // in which they were created.
    Ref<Entity> near = pickupAt(at + Vec3{-2, 3, 0});
    Ref<Entity> middle = pickupAt(at + Vec3{0, -5, 0});
    pickupAt(at + Vec3{15, 0, 0}); // beyond the sensor's reach
    c->frame();

    lookAround(*bot);
    EXPECT_EQ(bot->botDestination(), near->position());
    // The frame after each removal lets it take effect before the bot looks again.
    c->e().destroy(near.get());
    c->frame();
    lookAround(*bot);
    EXPECT_EQ(bot->botDestination(), middle->position());
    c->e().destroy(middle.get());
    c->frame();
    lookAround(*bot);
    EXPECT_TRUE(onWholeUnitsInWanderSquare(bot->botDestination()))
        << "only an undetected pickup is left: wander";
}

TEST_F(BotsTest, ABotCloserThanTenInThePlaneToItsDestinationPicksANewOneAtTheNextSensing) {
    struct Case {
        Vec3 offset; // of the bot from its destination
        bool picksAgain;
    };
    // The first offset is about 8.5 long in the plane but 31 in space; the second and third stand
    // just on either side of the limit.
    const Case cases[] = {
        {{6, 6, 30}, true}, // far in 3D, near in the plane: z is ignored
        {{9.9f, 0, 0}, true},
        {{10, 0, 0}, false}, // not below 10
        {{0, 10.5f, -40}, false},
    };
    float x = -40;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.offset.x << ", " << k.offset.y << ", " << k.offset.z);
        x += 20;
        const Vec3 dest{x, -40, 0};
        HeroController* bot = sensingBot(dest + k.offset);
        Ref<Entity> pickup = pickupAt(dest);
        c->frame();
        lookAround(*bot);
        ASSERT_EQ(bot->botDestination(), dest);
        // With the pickup gone, a bot that chooses again must wander elsewhere instead of picking
        // the same spot, so a changed destination shows that it chose.
        c->e().destroy(pickup.get());
        c->seconds(3.05f); // sensing runs every 3 s
        EXPECT_EQ(bot->botDestination() == dest, !k.picksAgain);
        c->net().destroy(&bot->entity());
        c->frame();
    }
}

TEST_F(BotsTest, GetSensorTargetsTheNearestDetectedHeroOrNone) {
    const Vec3 here = me->entity().position();
    // The bots stand 5, 9 and 16 from the local hero. The second is about 10.3 from the first, so
    // for it the local hero at 9 is nearest.
    Ref<Entity> first = &sensingBot(here + Vec3{5, 0, 0})->entity();
    HeroController* second = sensingBot(here + Vec3{0, -9, 0});
    sensingBot(here + Vec3{16, 0, 0}); // out of reach
    for (auto* bot : {first->getComponent<HeroController>(), second}) {
        // Stops these two from sensing by themselves, so that the second's target comes from the
        // explicit call below.
        bot->cancelInvoke(names::calls::getSensor);
    }

    me->senseSurroundings();
    EXPECT_EQ(me->target.get(), first.get());
    second->senseSurroundings();
    EXPECT_EQ(second->target.get(), &me->entity()) << "the nearest that is not itself";

    c->net().destroy(first.get());
    c->frame();
    me->senseSurroundings();
    EXPECT_EQ(me->target.get(), &second->entity());

    // At 30 away the second bot is out of sight, and the third at 16 always was, so the old target
    // must be cleared.
    matchtest::pin(*second, here + Vec3{0, -30, 0});
    c->frame();
    me->senseSurroundings();
    EXPECT_EQ(me->target.get(), nullptr) << "nobody in sight: no target";
}

TEST_F(BotsTest, ABotWithATargetDrivesOnToItsDestinationAndFiresAtTheTarget) {
    const Vec3 start{-10, 8, 0}; // 12 below the pinned local hero
    HeroController* bot = matchtest::spawnBot(*c, start);
    // Sensing stays on, but the bot won't choose destinations on its timer or build parts, so the
    // gun added below is its only one.
    for (auto call : {names::calls::getMove, names::calls::creBotBuild, names::calls::setafk}) {
        bot->cancelInvoke(call);
    }
    matchtest::addPart(*c, *bot, 2); // a light gun
    // The pickup is level with the bot while the target is above it, so driving and aiming point
    // in clearly different directions.
    const Vec3 dest = bot->entity().position() + Vec3{10, 0, 0};
    pickupAt(dest);
    c->frame();
    lookAround(*bot);
    ASSERT_EQ(bot->botDestination(), dest);
    bot->senseSurroundings();
    ASSERT_EQ(bot->target.get(), &me->entity());

    const long long shots = c->stats->shots;
    const float before = (dest - bot->entity().position()).xy().length();
    int ownShots = 0;
    for (int f = 0; f < 60; ++f) {
        c->frame();
        for (Entity* shot : c->e().findAllWithTag(names::tags::Amm)) {
            // A shot is counted again in each frame it lives, so the sum shows only that the bot
            // fired, not how often; stats->shots gives the number.
            ownShots += shot->getComponent<Projectile>()->shooter.get() == &bot->entity();
        }
    }
    EXPECT_EQ(bot->target.get(), &me->entity());
    // The distance starts at 10 and must fall below 7.
    EXPECT_LT((dest - bot->entity().position()).xy().length(), before - 3)
        << "it drives towards its destination, not the target";
    EXPECT_GE(c->stats->shots - shots, 2);
    EXPECT_GT(ownShots, 0);
    const Vec3 toTarget = me->entity().position() - bot->entity().position();
    EXPECT_NEAR(bot->aimAngle, std::atan2(toTarget.y, toTarget.x) * engine::kRadToDeg, 2)
        << "the guns aim at the target";
}

TEST_F(BotsTest, ABotsShotsHurtTheLocalPlayersVehicle) {
    HeroController* bot = sensingBot(me->entity().position() + Vec3{6, 0, 0});
    matchtest::addPart(*c, *bot, 2);
    matchtest::addPart(*c, *bot, 2);
    bot->senseSurroundings();
    ASSERT_EQ(bot->target.get(), &me->entity());
    const float hp = matchtest::hpOf(me->entity());
    const long long shots = c->stats->shots;
    c->seconds(3);
    // Checked before the damage, so a bot that never fired fails here and not as shots that did no
    // harm.
    ASSERT_GE(c->stats->shots - shots, 4);
    EXPECT_LT(matchtest::hpOf(me->entity()), hp);
}

TEST_F(BotsTest, ABotTurnsTowardsTheWholeDegreesOfItsDestinationByFiveTimesTheFrameTime) {
    struct Case {
        Vec3 dest; // from the bot
        float dt;
        float want; // degrees after one frame from facing +x
    };
    // The fraction is 5 times dt: 1.25 at a quarter second, 1/12 at a sixtieth. For the last case
    // the blend is 11/12 of no turn plus 1/12 of the half angle's sine and cosine; multiplied by
    // 12, that gives the 11 in the formula.
    const Case cases[] = {
        {{5, 5.15f, 0}, 0.25f, 45},   // 45.85 degrees, truncated; the fraction 1.25 clamped
        {{5, -5.15f, 0}, 0.25f, -45}, // truncated towards zero
        // A twelfth of the way to 45 by normalised linear interpolation of the rotations:
        // 2 atan(sin 22.5 / (11 + cos 22.5)).
        {{5, 5.15f, 0}, 1 / 60.0f, 3.6764f},
    };
    float x = -50;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dest.x << ", " << k.dest.y << " at dt " << k.dt);
        x += 20;
        const Vec3 at{x, -40, 0};
        HeroController* bot = matchtest::spawnBot(*c, at);
        // Cancels every periodic call, sensing included, so nothing replaces the destination
        // before the measured frame.
        bot->cancelInvoke();
        bot->baseSpeed = 0;
        Ref<Entity> pickup = pickupAt(bot->entity().position() + k.dest);
        c->frame();
        lookAround(*bot);
        c->e().destroy(pickup.get());
        // The frame run above may already have turned the bot, so it is set back to face +x just
        // before the measured one.
        bot->entity().setRotation(engine::Quat::identity());
        c->frame({}, k.dt);
        // The remainder compares angles around the circle: 315 against -45 differs by 360, which
        // counts as 0.
        EXPECT_NEAR(std::remainder(bot->entity().rotation().zDegrees() - k.want, 360.0f), 0, 0.01);
        c->net().destroy(&bot->entity());
        c->frame();
    }
}

} // namespace
