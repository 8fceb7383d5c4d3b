// How a vehicle reads: its owner's colours, darker blocks as they lose hit points, a white
// flash on a hit.
#include <gtest/gtest.h>

#include "hero/hero_look.h"
#include "hero/vehicle_block.h"
#include "platform/engine/log.h"
#include "platform/render/sprite_renderer.h"
#include "support/game_fixture.h"

TEST(HeroLook, ABlockFlashesWhenHitThenShowsItsDamage) {
    engine::LogCapture quiet;
    auto c = gametest::offlineMatch(5, 0, 1);
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    // The tint must already be painted when the healthy colour is read, since the later checks
    // compare against it.
    c->frames(2);
    auto* core = hero->getComponent<VehicleBlock>();
    auto* sprite = hero->getComponent<render::SpriteRenderer>();
    const render::Color healthy = sprite->color;
    EXPECT_LT(healthy.r, 1.0f) << "the player's own vehicle is tinted";

    // The field is written directly, with no damage call, so the drop in hit points alone has to
    // bring on the flash.
    core->hitPoints = core->maxHitPoints / 2;
    c->frame();
    EXPECT_EQ(sprite->color, (render::Color{1, 1, 1, 1})) << "a hit flashes white";
    // The extra 0.1 s carries the match past the flash; white has green 1, which could not be
    // below the healthy green.
    c->seconds(HeroLook::kFlashSeconds + 0.1f);
    EXPECT_LT(sprite->color.g, healthy.g) << "half its hit points gone, the block is darker";
    EXPECT_GT(sprite->color.g, 0.0f);
}

TEST(HeroLook, NothingIsPaintedWhileNoFrameIsDrawnAndEverythingOnceFramesAre) {
    engine::LogCapture quiet;
    auto c = gametest::offlineMatch(5, 0, 1);
    HeroController* hero = c->localHero();
    ASSERT_NE(hero, nullptr);
    c->frames(2);
    auto* core = hero->getComponent<VehicleBlock>();
    auto* sprite = hero->getComponent<render::SpriteRenderer>();
    const render::Color healthy = sprite->color;

    // Drawing stops before the hit points drop, so no drawn frame can show the hit as it happens.
    c->e().setDrawsFrames(false);
    core->hitPoints = core->maxHitPoints / 2;
    c->frames(3);
    EXPECT_EQ(sprite->color, healthy) << "no frame drawn, no paint";
    c->e().setDrawsFrames(true);
    // One frame with no wait: a late white flash would fail the check below, so the damage shade
    // must appear directly.
    c->frame();
    EXPECT_LT(sprite->color.g, healthy.g) << "the first drawn frame shows the damage";
}
