// The opening help line stays until the player's first pickup, the end of its vehicle, or at
// most 20 s, then fades.
#include <gtest/gtest.h>

#include "hud/opening_hint.h"
#include "platform/ui/label.h"
#include "support/combat_fixture.h"
#include "support/game_fixture.h"

namespace {

struct HintMatch {
    std::unique_ptr<gametest::Client> c = gametest::offlineMatch(91, 0, 1);
    engine::LogCapture quiet;
    HeroController* me = nullptr;
    engine::Ref<ui::Label> hint;

    HintMatch() {
        matchtest::clearPickups(*c);
        me = c->localHero();
        if (me) {
            matchtest::pin(*me, {-10, 20, 0});
        }
        engine::Entity* e = c->e().find("hint");
        hint = e ? e->getComponent<ui::Label>() : nullptr;
    }
    bool shown() const { return hint && hint->entity().activeInHierarchy() && hint->color.a > 0; }
    float alpha() const { return hint ? hint->color.a : -1; }
};

TEST(OpeningHint, WithoutAPickupItStaysTwentySecondsThenFades) {
    HintMatch m;
    ASSERT_NE(m.me, nullptr);
    ASSERT_TRUE(m.hint);
    ASSERT_EQ(OpeningHint::kLongestSeconds, 20.0f);
    m.c->seconds(10);
    EXPECT_TRUE(m.shown());
    EXPECT_EQ(m.alpha(), 1.0f) << "well past the old 7 s";
    m.c->seconds(9.7f);
    EXPECT_EQ(m.alpha(), 1.0f);
    m.c->seconds(0.3f + OpeningHint::kFadeSeconds / 2);
    EXPECT_GT(m.alpha(), 0.2f);
    EXPECT_LT(m.alpha(), 0.8f);
    m.c->seconds(OpeningHint::kFadeSeconds / 2 + 0.2f);
    EXPECT_FALSE(m.shown());
}

TEST(OpeningHint, TheFirstPickupStartsItsFade) {
    HintMatch m;
    ASSERT_NE(m.me, nullptr);
    ASSERT_TRUE(m.hint);
    m.c->seconds(3);
    ASSERT_EQ(m.alpha(), 1.0f);
    {
        engine::Engine::Scope scope(m.c->e());
        m.c->e().instantiate(names::templates::BoxI, m.me->entity().position(), {});
    }
    matchtest::settle(*m.c);
    ASSERT_EQ(m.me->boxCount, 1);
    EXPECT_LT(m.alpha(), 1.0f);
    m.c->seconds(OpeningHint::kFadeSeconds + 0.1f);
    EXPECT_FALSE(m.shown());
}

TEST(OpeningHint, TheEndOfTheVehicleStartsItsFade) {
    HintMatch m;
    ASSERT_NE(m.me, nullptr);
    m.c->seconds(3);
    ASSERT_EQ(m.alpha(), 1.0f);
    m.c->e().destroy(&m.me->entity());
    m.c->frames(3);
    EXPECT_LT(m.alpha(), 1.0f);
    m.c->seconds(OpeningHint::kFadeSeconds + 0.1f);
    EXPECT_FALSE(m.shown()) << "not over the end panel";
}

} // namespace
