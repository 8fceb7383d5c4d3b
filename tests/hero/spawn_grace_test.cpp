// The spawn grace of a player's fresh hero: no shot and no hole hurts it for a few seconds, or
// until it first fires, on every copy; the ring round the vehicle shows it; bots have none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "balance/balance.h"
#include "hero/spawn_shield.h"
#include "platform/engine/log.h"
#include "platform/render/line_renderer.h"
#include "support/combat_fixture.h"
#include "support/workshop_fixture.h"
#include "workshop/match_design.h"

namespace {

using engine::Entity;
using engine::Ref;
using matchtest::dropShot;
using matchtest::hpOf;
using matchtest::settle;

constexpr float kGrace = balance::spawnGrace.seconds;

// An offline match with no pickups; the local hero pinned, a quiet bot out of its range.
struct GraceMatch {
    std::unique_ptr<gametest::Client> c;
    HeroController* me = nullptr;
    HeroController* bot = nullptr;

    explicit GraceMatch(const std::vector<gametest::DesignPart>& design = {}) {
        c = std::make_unique<gametest::Client>(33);
        if (!design.empty()) {
            gametest::storeDesign(c->e().settings(), design);
            workshop::setDesignSwitch(c->e().settings(), true);
        }
        scenes::prepareMatchStart(c->e());
        c->loadMatch(0, 0);
        c->frames(2);
        matchtest::clearPickups(*c);
        me = c->localHero();
        if (me) {
            matchtest::pin(*me, {-10, 20, 0});
        }
        bot = matchtest::spawnBot(*c, {10, -20, 0});
        if (bot) {
            bot->cancelInvoke();
            matchtest::pin(*bot, {10, -20, 0});
        }
    }
    double sinceStart() const { return c->e().time().time - (me->graceEndsAt() - kGrace); }
};

TEST(SpawnGrace, AFreshHeroTakesNoShotAndNoHoleUntilItsGraceIsOver) {
    engine::LogCapture quiet;
    GraceMatch m({{"jet_small", -1, 0, 0}});
    ASSERT_NE(m.me, nullptr);
    ASSERT_TRUE(m.me->graced());
    Ref<Entity> core = &m.me->entity();
    Ref<Entity> jet = m.me->partHolder->child(0);
    const float coreHp = hpOf(*core);

    Ref<Entity> shot = dropShot(*m.c, &m.bot->entity(), core->position(), 1000);
    Entity* hole = m.c->e().findWithTag(names::tags::Hole);
    const engine::Vec3 holeAt = hole->position();
    hole->setPosition(jet->position() + engine::Vec3{-1.5f, 0, 0});
    settle(*m.c);
    EXPECT_FALSE(shot) << "the grace takes the shot";
    ASSERT_TRUE(core);
    EXPECT_FLOAT_EQ(hpOf(*core), coreHp);
    EXPECT_TRUE(jet) << "and the hole takes nothing";
    hole->setPosition(holeAt);

    // Still graced a moment before the end, no longer after it.
    m.c->seconds(static_cast<float>(kGrace - m.sinceStart()) - 0.1f);
    EXPECT_TRUE(m.me->graced());
    m.c->seconds(0.2f);
    EXPECT_FALSE(m.me->graced());
    dropShot(*m.c, &m.bot->entity(), core->position(), 1000);
    settle(*m.c);
    EXPECT_FALSE(core) << "past its grace the hero is hurt";
    EXPECT_EQ(m.c->stats->killsByBots, 1);
}

TEST(SpawnGrace, BotsHaveNone) {
    engine::LogCapture quiet;
    GraceMatch m;
    ASSERT_NE(m.bot, nullptr);
    EXPECT_FALSE(m.bot->graced());
    EXPECT_EQ(m.bot->graceEndsAt(), 0);
    Ref<Entity> bot = &m.bot->entity();
    dropShot(*m.c, &m.me->entity(), bot->position(), 1000);
    settle(*m.c);
    EXPECT_FALSE(bot);
}

// The hero's gun opens fire on a target: the grace ends at once, on its own copy and on every
// other, the room's count with them, so that the other client's shot then hurts it.
TEST(SpawnGrace, TheFirstShotOfItsGunEndsItOnEveryCopy) {
    engine::LogCapture quiet;
    gametest::Room room;
    gametest::Client& a = room.join(71, 0, 0, [](engine::SettingsStore& s) {
        gametest::storeDesign(s, {{"gun_light", 1, 0, 0}});
        workshop::setDesignSwitch(s, true);
    });
    gametest::Client& b = room.join(72, 0);
    room.frames(3);
    matchtest::clearPickups(a);
    matchtest::clearPickups(b);
    HeroController* heroA = a.localHero();
    HeroController* heroB = b.localHero();
    ASSERT_NE(heroA, nullptr);
    ASSERT_NE(heroB, nullptr);
    matchtest::pin(*heroA, {-20, 20, 0});
    matchtest::pin(*heroB, {20, 20, 0});
    room.frames(2);
    HeroController* heroAonB = matchtest::copyOn(b, *heroA);
    ASSERT_NE(heroAonB, nullptr);
    ASSERT_TRUE(heroA->graced());
    ASSERT_TRUE(heroAonB->graced());
    const long long shots = a.stats->playerShots;

    HeroController* heroBonA = matchtest::copyOn(a, *heroB);
    ASSERT_NE(heroBonA, nullptr);
    heroA->target = &heroBonA->entity(); // in sight: the gun opens fire at once
    room.frames(4);
    ASSERT_GT(a.stats->playerShots, shots);
    EXPECT_FALSE(heroA->graced());
    EXPECT_FALSE(heroAonB->graced()) << "told by its controller";
    EXPECT_TRUE(heroB->graced()) << "b has not fired";
    heroA->target = nullptr;
    room.frames(2);
    ASSERT_LT(room.gameTime(), kGrace - balance::spawnGrace.hostTolerance)
        << "well inside the grace the room would count by time alone";

    // b's shot lands on b's copy of a's hero; a's own copy takes it as its controller does.
    Ref<Entity> coreA = &heroA->entity();
    const int viewA = heroA->networkView()->viewId();
    dropShot(a, &heroBonA->entity(), coreA->position(), 1000);
    room.frames(6);
    EXPECT_FALSE(coreA);
    EXPECT_EQ(b.net().find(viewA), nullptr) << "the room took the destruction";
    // The room refuses the pins' jumps and the kill of a hero this young, never the grace.
    EXPECT_FALSE(quiet.contains("spawn grace"));
}

// A player who joins later sees the grace of a hero that came before only while it lasts.
TEST(SpawnGrace, ALateJoinerSeesNoGraceThatIsOver) {
    engine::LogCapture quiet;
    gametest::Room room;
    gametest::Client& a = room.join(73, 0);
    room.frames(static_cast<int>(kGrace / gametest::kFrame) + 10);
    HeroController* heroA = a.localHero();
    ASSERT_NE(heroA, nullptr);
    ASSERT_FALSE(heroA->graced());
    gametest::Client& b = room.join(74, 0);
    HeroController* heroAonB = matchtest::copyOn(b, *heroA);
    ASSERT_NE(heroAonB, nullptr);
    EXPECT_FALSE(heroAonB->graced()) << "a's grace is long over";
    ASSERT_NE(b.localHero(), nullptr);
    EXPECT_TRUE(b.localHero()->graced()) << "b's own has just begun";
    HeroController* heroBonA = matchtest::copyOn(a, *b.localHero());
    ASSERT_NE(heroBonA, nullptr);
    EXPECT_TRUE(heroBonA->graced()) << "and a sees it";
}

TEST(SpawnGrace, ARingRoundTheVehicleShowsItPulsingThenBlinkingInItsLastSecond) {
    engine::LogCapture quiet;
    GraceMatch m({{"jet_small", -3, 0, 0}});
    ASSERT_NE(m.me, nullptr);
    auto* shield = m.me->getComponent<SpawnShield>();
    ASSERT_NE(shield, nullptr);
    render::LineRenderer* ring = shield->ring.get();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->entity().activeSelf());
    ASSERT_GT(ring->positionCount(), 8);
    // A closed ring round the vehicle, beyond the jet three cells behind it by the margin.
    engine::Vec3 centre;
    const std::size_t n = ring->points.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        centre = centre + ring->points[i] * (1.0f / static_cast<float>(n));
    }
    EXPECT_LT(distance(centre, m.me->entity().position()), 0.2f);
    EXPECT_LT(distance(ring->points.front(), ring->points.back()), 1e-4f);
    for (const engine::Vec3& p : ring->points) {
        EXPECT_NEAR(distance(p, centre), 3.5f + balance::spawnGrace.ringMargin, 1e-3f);
    }
    // While it lasts the ring is seen in every frame; in its last second it is also nearly gone
    // in some.
    std::vector<float> early, late;
    while (m.me->graced()) {
        m.c->frame();
        if (!m.me->graced()) {
            break;
        }
        (m.me->graceEndsAt() - m.c->e().time().time > balance::spawnGrace.blinkSeconds ? early
                                                                                       : late)
            .push_back(ring->color.a);
    }
    ASSERT_FALSE(early.empty());
    ASSERT_FALSE(late.empty());
    EXPECT_GT(*std::min_element(early.begin(), early.end()), 0.05f);
    EXPECT_LT(*std::min_element(late.begin(), late.end()), 0.15f);
    EXPECT_GT(*std::max_element(late.begin(), late.end()), 0.8f);
    m.c->frame();
    EXPECT_FALSE(ring->entity().activeSelf()) << "gone with the grace";
}

} // namespace
