// The opening help line stays until the player's first pickup, the end of its vehicle, or at
// most 20 s, then fades.
#include <gtest/gtest.h>

#include "hud/opening_hint.h"
#include "platform/render/text_estimate.h"
#include "platform/ui/label.h"
#include "platform/ui/widget.h"
#include "support/combat_fixture.h"
#include "support/fake_services.h"
#include "support/game_fixture.h"

namespace {

// Drives offline matches and reads the opening hint's two labels, hint_upper and hint_lower, by
// text, alpha and screen rectangle. The fade tests share HintMatch, then step the match's time and
// bring about one cause of the fade each. Both me and hint can be null, so a test checks them, or
// an alpha of 1 that a missing label cannot give, before going on. The layout test builds its own
// match for each screen size instead.
struct HintMatch {
    std::unique_ptr<gametest::Client> c = gametest::offlineMatch(91, 0, 1);
    engine::LogCapture quiet;
    HeroController* me = nullptr;
    engine::Ref<ui::Label> hint;

    HintMatch() {
        // A box met by chance would start the fade early, so pickups are cleared and the hero
        // pinned before a test steps the time.
        matchtest::clearPickups(*c);
        me = c->localHero();
        if (me) {
            matchtest::pin(*me, {-10, 20, 0});
        }
        engine::Entity* e = c->e().find("hint_lower"); // the line a wide screen shows
        hint = e ? e->getComponent<ui::Label>() : nullptr;
    }
    bool shown() const { return hint && hint->entity().activeInHierarchy() && hint->color.a > 0; }
    // A missing label gives -1, which keeps it apart from a label faded to 0.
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
    // 10 + 9.7 = 19.7 s, just short of the limit. The next step adds 0.3 s to reach 20 s and then
    // half the fade, so alpha must be somewhere in the middle.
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
        // The box appears at the hero's own position, so it is collected without steering.
        m.c->e().instantiate(names::templates::BoxI, m.me->entity().position(), {});
    }
    matchtest::settle(*m.c);
    ASSERT_EQ(m.me->boxCount, 1);
    EXPECT_LT(m.alpha(), 1.0f);
    // Part of the fade has already run, so a whole fade length from here is more than enough.
    m.c->seconds(OpeningHint::kFadeSeconds + 0.1f);
    EXPECT_FALSE(m.shown());
}

// One line where it fits, two where the screen is too narrow; on a phone above the turn
// buttons. Every line stays within the screen.
TEST(OpeningHint, FitsTheScreensWidthAndStandsClearOfTheControls) {
    struct Case {
        const char* what;
        int width, height;
        bool phone;
        std::string upper, lower;
    };
    const Case cases[] = {
        {"desktop", 1280, 720, false, "",
         "Steer with the mouse  -  drive over boxes to grow  -  keys 1 to 6 buy parts"},
        {"a narrow window", 520, 900, false, "Steer with the mouse",
         "drive over boxes to grow  -  keys 1 to 6 buy parts"},
        {"a phone held upright", 1170, 2532, true, "Hold the arrows to steer",
         "drive over boxes to grow  -  tap a part to buy it"},
        {"a phone on its side", 2400, 1080, true, "",
         "Hold the arrows to steer  -  drive over boxes to grow  -  tap a part to buy it"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Declared before the match, so the platform is chosen when the match is built and the
        // device outlives it.
        fakes::FakeDevice device(k.phone ? device::Platform::Android : device::Platform::Other);
        auto c = gametest::offlineMatch(92, 0, 0);
        // The size changes after the match is built, so the hint has to adapt within the next
        // three frames.
        c->e().setScreenSize(k.width, k.height);
        c->frames(3);
        const auto line = [&](const char* name) {
            return c->e().find(name)->getComponent<ui::Label>();
        };
        EXPECT_EQ(line("hint_upper")->text, k.upper);
        EXPECT_EQ(line("hint_lower")->text, k.lower);
        render::EstimatedTextMeasurer measure;
        for (const char* name : {"hint_upper", "hint_lower"}) {
            const ui::Label* l = line(name);
            const ui::Rect r = l->screenRect();
            EXPECT_GE(r.x, 0.0f) << name;
            EXPECT_LE(r.xMax(), static_cast<float>(k.width)) << name;
            // The font size is scaled first because screenRect is in screen pixels.
            const float textWidth = measure.width(l->text, l->fontSize * l->scaleFactor(), false);
            EXPECT_LE(textWidth, r.width) << name << " fits its line";
        }
        const ui::Rect bar = c->e().find("purchase_bar")->getComponent<ui::Widget>()->screenRect();
        // Screen y grows upwards: the hint's lower edge must be at or over the bar's top edge.
        EXPECT_GE(line("hint_lower")->screenRect().y, bar.yMax()) << "above the purchase bar";
        if (k.phone) {
            const ui::Rect turn =
                c->e().find(names::inputs::left)->getComponent<ui::Widget>()->screenRect();
            EXPECT_GE(line("hint_lower")->screenRect().y, turn.yMax()) << "above the arrows";
        }
    }
}

TEST(OpeningHint, TheEndOfTheVehicleStartsItsFade) {
    HintMatch m;
    ASSERT_NE(m.me, nullptr);
    m.c->seconds(3);
    ASSERT_EQ(m.alpha(), 1.0f);
    // Only 3 s have passed, so the 20 s limit cannot be what starts this fade.
    m.c->e().destroy(&m.me->entity());
    m.c->frames(3);
    EXPECT_LT(m.alpha(), 1.0f);
    m.c->seconds(OpeningHint::kFadeSeconds + 0.1f);
    EXPECT_FALSE(m.shown()) << "not over the end panel";
}

} // namespace
