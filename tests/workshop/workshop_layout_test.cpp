// The workshop's layout for the screen's shape: held upright, the grid runs across the middle
// of the screen as wide as the screen (no bars), clear of the palette above and the actions
// below.
#include "workshop/workshop_layout.h"

#include <gtest/gtest.h>

#include "balance/balance.h"
#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/ui/widget.h"
#include "support/workshop_fixture.h"

namespace {

TEST(WorkshopLayout, HeldUprightTheGridFillsTheScreensWidth) {
    for (const auto [width, height] :
         {std::pair{390, 844}, std::pair{1170, 2532}, std::pair{720, 1280}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        engine::LogCapture quiet;
        gametest::Workshop w({}, engine::EngineDef{.screenWidth = width, .screenHeight = height});
        w.frames(2);
        const render::Camera* camera = render::Camera::main(w.e());
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->viewport.width, 1.0f);
        EXPECT_EQ(camera->viewport.height, 1.0f);
        // The grid's 15 columns, from x -7.5 to 7.5 under the camera looking at its middle.
        const float left = camera->worldToScreenPoint({-7.5f, 0, 0}).x;
        const float right = camera->worldToScreenPoint({7.5f, 0, 0}).x;
        EXPECT_GE(left, 0.0f);
        EXPECT_LE(right, static_cast<float>(width));
        EXPECT_GT(right - left, 0.9f * static_cast<float>(width));
        // Its 11 rows (y 5.5 to -5.5) between the palette and the actions.
        const float top = camera->worldToScreenPoint({0, 5.5f, 0}).y;
        const float bottom = camera->worldToScreenPoint({0, -5.5f, 0}).y;
        const ui::Rect palette = w.e().find("palette")->getComponent<ui::Widget>()->screenRect();
        const ui::Rect actions = w.e().find("panel_mobi")->getComponent<ui::Widget>()->screenRect();
        EXPECT_LE(top, palette.y) << "below the palette";
        EXPECT_GE(bottom, actions.yMax()) << "above the actions";
    }
}

TEST(WorkshopLayout, OnAWideScreenTheViewIsAsAuthored) {
    engine::LogCapture quiet;
    gametest::Workshop w({}, engine::EngineDef{.screenWidth = 1280, .screenHeight = 720});
    const render::Camera* camera = render::Camera::main(w.e());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->orthographicSize, balance::workshop.cameraSize);
    EXPECT_EQ(camera->entity().position().x, balance::workshop.cameraX);
}

} // namespace
