// The match HUD fits the screen: the six purchase buttons stay on screen, side by side, on a
// wide desktop window and on a phone held upright.
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "hud/match_hud.h"
#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/render/text_estimate.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/raw_image.h"
#include "support/game_fixture.h"

TEST(HudLayout, ThePurchaseBarFitsWideAndNarrowScreens) {
    engine::LogCapture quiet;
    struct Screen {
        int width, height;
    };
    for (const Screen s :
         {Screen{1280, 720}, Screen{1920, 1080}, Screen{780, 1688}, Screen{640, 1136}}) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        auto c = gametest::offlineMatch(2, 0, 1);
        c->e().setScreenSize(s.width, s.height);
        c->frames(2);
        float lastRight = -1;
        for (auto name : names::inputs::btnB) {
            engine::Entity* e = c->e().find(name);
            ASSERT_NE(e, nullptr);
            const ui::Rect r = e->getComponent<ui::Button>()->screenRect();
            EXPECT_GE(r.x, 0.0f);
            EXPECT_LE(r.xMax(), static_cast<float>(s.width));
            EXPECT_GT(r.width, 40.0f) << "still big enough to press";
            EXPECT_GT(r.x, lastRight) << "side by side, in order";
            lastRight = r.xMax();
        }
    }
}

TEST(HudLayout, AnUprightScreenStillSeesThirtyUnitsAcross) {
    engine::LogCapture quiet;
    struct Case {
        int width, height;
        float size; // half the view's height
    };
    for (const Case k : {Case{1280, 720, 15}, Case{720, 720, 15},
                         Case{720, 1280, 15.0f * 1280 / 720}, Case{400, 1600, 30}}) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height);
        auto c = gametest::offlineMatch(2, 0, 1);
        c->e().setScreenSize(k.width, k.height);
        c->frame();
        const render::Camera* camera = render::Camera::main(c->e());
        ASSERT_NE(camera, nullptr);
        EXPECT_NEAR(camera->orthographicSize, k.size, 1e-3);
    }
}

// The ping reads "ping:0 ms" and the part counter "parts 16/40": the unit and the caption are
// labels of their own just beside the texts the hero writes, on the same line, clear of the
// minimap.
TEST(HudLayout, ThePingAndThePartCounterCarryTheirUnitAndCaption) {
    engine::LogCapture quiet;
    auto c = gametest::offlineMatch(4, 0, 1);
    c->seconds(3.2f); // the first "setScore"
    const MatchHud* hud = c->e().published<MatchHud>();
    ASSERT_NE(hud, nullptr);
    auto labelNamed = [&c](std::string_view name) {
        engine::Entity* e = c->e().find(name);
        return e ? e->getComponent<ui::Label>() : nullptr;
    };
    const ui::Label* unit = labelNamed("ping_unit");
    const ui::Label* caption = labelNamed("parts_caption");
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(hud->pingLabel->text, "ping:0");
    EXPECT_EQ(unit->text, "ms");
    EXPECT_EQ(caption->text, "parts");
    hud->partCountLabel->text = "40/40"; // the widest count

    const render::EstimatedTextMeasurer measure;
    auto width = [&measure](const ui::Label& l) {
        return measure.width(l.text, l.fontSize, l.bold) * l.scaleFactor();
    };
    struct Pair {
        const char* what;
        const ui::Label* first;
        const ui::Label* second;
    };
    for (const Pair& p : {Pair{"ping", hud->pingLabel.get(), unit},
                          Pair{"parts", caption, hud->partCountLabel.get()}}) {
        SCOPED_TRACE(p.what);
        const ui::Rect a = p.first->screenRect();
        const ui::Rect b = p.second->screenRect();
        ASSERT_EQ(p.first->alignment, render::TextAlign::Right);
        ASSERT_EQ(p.second->alignment, render::TextAlign::Left);
        const float gap = b.x - a.xMax(); // between the end of one text and the start of the next
        EXPECT_GE(gap, 2.0f);
        EXPECT_LE(gap, 12.0f);
        EXPECT_GE(a.width, width(*p.first)) << "the first text fits its label";
        EXPECT_LT(std::abs(a.center().y - b.center().y), 4.0f) << "one line";
    }
    const ui::Rect counter = hud->partCountLabel->screenRect();
    const ui::Rect map = c->e().find("minimap")->getComponent<ui::RawImage>()->screenRect();
    EXPECT_LE(counter.x + width(*hud->partCountLabel), map.x) << "clear of the minimap";
}
