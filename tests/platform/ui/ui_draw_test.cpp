// What the UI puts in the screen pass: widget looks, painter's order, pressed buttons, caret
// blink and open lists on top.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/frame/scene_renderer.h"
#include "platform/render/text_estimate.h"
#include "platform/ui/button.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text_input.h"
#include "ui_fixture.h"

using render::DrawCmd;
using ui_test::UiFixture;

// Each test changes widgets or input, then reads the draw commands that the engine's current state
// produces. Text is measured by an estimate, and the caret test uses the same measurer to work out
// its expected position.
class UiDraw : public UiFixture {
protected:
    // Each call rebuilds the one shared `list`, so a reference from an earlier call must not be
    // used after the next one. Tests that compare two moments copy the commands they need.
    const render::Pass& screen() {
        frame::buildDrawList(e, list, measure);
        return list.passes.back();
    }
    render::DrawList list;
    render::EstimatedTextMeasurer measure;
};

TEST_F(UiDraw, WidgetsDrawInTreeOrderWithTopLeftPixels) {
    auto* panel = place<ui::Image>("panel", 100, 100, 400, 200);
    panel->color = {0, 0, 1, 1};
    panel->cornerRadius = 10;
    auto* title = place<ui::Label>("title", 0, 150, 400, 50, &panel->entity());
    title->text = "Hello";
    title->alignment = render::TextAlign::Left;
    title->fontSize = 20;
    auto* icon = place<ui::Image>("icon", 10, 10, 64, 32, &panel->entity());
    icon->sprite = "core";
    icon->preserveAspect = true;
    auto rt = std::make_shared<render::RenderTarget>(64, 64, 16);
    place<ui::RawImage>("map", 600, 0, 128, 128)->texture = rt;
    // An inactive widget must add no command, which is why only four are expected below for five
    // placed widgets.
    place<ui::Label>("silent", 0, 0, 10, 10)->entity().setActive(false);

    // 1280 / 640 and 720 / 360 both give 2, so positions, sizes, corner radius and font size all
    // double.
    canvas->referenceResolution = {640, 360}; // everything at twice the size
    const render::Pass& p = screen();
    ASSERT_EQ(p.order.size(), 4u);
    EXPECT_EQ(p.order[0].kind, DrawCmd::Kind::Rect);
    EXPECT_EQ(p.order[1].kind, DrawCmd::Kind::Text);
    EXPECT_EQ(p.order[2].kind, DrawCmd::Kind::Sprite);
    EXPECT_EQ(p.order[3].kind, DrawCmd::Kind::TargetImage);

    const render::RectCmd& r = p.rects[0];
    // Canvas y runs up from the bottom while draw y runs down from the top, so each expected y is
    // 720 minus the widget's scaled top edge.
    EXPECT_FLOAT_EQ(r.x, 200);
    EXPECT_FLOAT_EQ(r.y, 720 - 600); // top edge at 2 * (100 + 200)
    EXPECT_FLOAT_EQ(r.w, 800);
    EXPECT_FLOAT_EQ(r.h, 400);
    EXPECT_FLOAT_EQ(r.radius, 20);
    EXPECT_EQ(r.color, (render::Color{0, 0, 1, 1}));

    // The title sits inside the panel: its top is at 100 + 150 + 50 = 300, scaled to 600, which
    // gives y = 120.
    const render::TextCmd& t = p.texts[0];
    EXPECT_EQ(t.utf8, "Hello");
    EXPECT_FLOAT_EQ(t.x, 200);
    EXPECT_FLOAT_EQ(t.y, 120);
    EXPECT_FLOAT_EQ(t.h, 100);
    EXPECT_FLOAT_EQ(t.size, 40);
    EXPECT_EQ(t.align, render::TextAlign::Left);

    // Sprites are placed by their centre, unlike rects and texts. The icon's left edge is at 100 +
    // 10 = 110 and half its width is 32, so cx is 2 * 142 = 284.
    const render::SpriteCmd& s = p.sprites[0];
    EXPECT_EQ(s.sprite, "core");
    EXPECT_FLOAT_EQ(s.cx, 2 * (110 + 32));
    EXPECT_FLOAT_EQ(s.cy, 720 - 2 * (110 + 16));
    EXPECT_TRUE(s.fit);

    EXPECT_EQ(p.targetImages[0].target, rt->id());
    EXPECT_FLOAT_EQ(p.targetImages[0].y, 720 - 256);
}

TEST_F(UiDraw, CanvasesDrawBySortOrderAndOpenListsLast) {
    auto* front = e.createEntity("front")->addComponent<ui::Canvas>();
    // This canvas must draw after the fixture's canvas, although the drop-down on that one is
    // created later.
    front->sortOrder = 5;
    place<ui::Image>("front image", 0, 0, 50, 50, &front->entity())->color = {1, 0, 0, 1};
    auto* box = place<ui::Dropdown>("choice", 300, 300, 200, 40);
    box->options = {"one", "two"};
    frame();
    click({400, 320});
    ASSERT_TRUE(box->expanded());

    const render::Pass& p = screen();
    // Box (rect, arrow, caption) from the back canvas, the front image, then the list.
    ASSERT_GE(p.rects.size(), 4u);
    // Rect 0 is the drop-down's box. The red image comes next, so the rects of the open list lie
    // above even the front canvas.
    EXPECT_EQ(p.rects[1].color, (render::Color{1, 0, 0, 1}));
    const render::TextCmd& last = p.texts.back();
    EXPECT_EQ(last.utf8, "two");
    EXPECT_EQ(p.order.back().kind, DrawCmd::Kind::Text);
    // The box's lower edge is at canvas y 300, which is draw y 420; a larger y is further down.
    EXPECT_GT(last.y, 720 - 300) << "the list hangs below the box";
}

TEST_F(UiDraw, HeldButtonLooksPressedWithItsCaption) {
    auto* b = place<ui::Button>("fire", 100, 100, 200, 80);
    b->color = {1, 1, 1, 1};
    auto* caption = place<ui::Label>("fire label", 0, 0, 200, 80, &b->entity());
    caption->text = "Fire";

    // These are copies, because the later calls of screen() rebuild the list.
    const render::SpriteCmd up = screen().sprites.at(0);
    const render::TextCmd upText = screen().texts.at(0);
    // Only Down is sent, so the button is still held when the next draw list is built.
    pointer(engine::PointerPhase::Down, {150, 150});
    frame();
    const render::SpriteCmd down = screen().sprites.at(0);
    const render::TextCmd downText = screen().texts.at(0);

    EXPECT_EQ(up.sprite, "ui_button");
    EXPECT_LT(down.tint.r, up.tint.r);
    EXPECT_EQ(down.tint.a, up.tint.a);
    EXPECT_FLOAT_EQ(down.cy - up.cy, ui::Button::kPressedDrop) << "moved down on screen";
    EXPECT_FLOAT_EQ(downText.y - upText.y, ui::Button::kPressedDrop);
    EXPECT_FLOAT_EQ(down.cx, up.cx);
}

TEST_F(UiDraw, TextInputShowsPlaceholderThenTextWithABlinkingCaret) {
    auto* input = place<ui::TextInput>("name", 100, 100, 300, 40);
    input->placeholder = "Your name";
    EXPECT_EQ(screen().texts.at(0).utf8, "Your name");
    EXPECT_EQ(screen().rects.size(), 1u) << "the box only, no caret";

    click({200, 120});
    type("Bo");
    // The field's own box is always one rect, so whatever is left over is the caret.
    const auto caretRects = [&] { return screen().rects.size() - 1; };
    EXPECT_EQ(screen().texts.at(0).utf8, "Bo");
    EXPECT_EQ(caretRects(), 1u);
    // The text starts at the field's left edge plus its padding, and the caret stands after "Bo",
    // so the distance between them is the width of that text.
    const float caretX = screen().rects.at(1).x;
    EXPECT_NEAR(caretX - (100 + input->padding), measure.width("Bo", input->fontSize, false),
                1e-3f);

    // Half a second on, half a second off, counted from the focus.
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_EQ(caretRects(), 0u);
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_EQ(caretRects(), 1u);
}
