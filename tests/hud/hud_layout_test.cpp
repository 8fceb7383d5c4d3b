// The match HUD fits the screen: the six purchase buttons stay on screen, side by side, on a
// wide desktop window and on a phone held upright.
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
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
