// The draw list of a small scene: order, culling, passes, layers, lines and world canvases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/frame/scene_renderer.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_estimate.h"
#include "platform/ui/label.h"
#include "platform/ui/raw_image.h"

using engine::Vec3;
using render::DrawCmd;

namespace {

// Builds small scenes in a live engine, turns them into draw lists and checks the passes, commands
// and pixel numbers that come out. The constructor makes the main camera; a test then adds its
// entities and calls build(), which refills the one list all builds share. With the camera at x =
// 0, y = 0 the world origin lands on pixel (400, 300), and pixel y grows downwards, so world (1,
// 2) becomes pixel (460, 180).
class SceneDraw : public ::testing::Test {
protected:
    // 800 x 600 screen; the main camera shows 10 units of height: 60 pixels per unit.
    SceneDraw() : e(engine::EngineDef{.screenWidth = 800, .screenHeight = 600}) {
        engine::Entity* c = e.createEntity("Main Camera");
        c->setTag("MainCamera");
        c->setPosition({0, 0, -10});
        cam = c->addComponent<render::Camera>();
        // Half the visible height, so the view reaches 5 units up and down and, at 800 x 600,
        // about 6.67 to each side.
        cam->orthographicSize = 5;
    }

    // Returns the component so that a test can go on to change it or, through entity(), its
    // entity. The order of the calls is the creation order that breaks ties between equal `order`
    // values.
    render::SpriteRenderer* sprite(const std::string& name, Vec3 at, int order = 0,
                                   const std::string& picture = "core") {
        engine::Entity* en = e.createEntity(name);
        en->setPosition(at);
        auto* s = en->addComponent<render::SpriteRenderer>();
        s->sprite = picture;
        s->order = order;
        return s;
    }

    // The reference is to the fixture's own list, so another build() changes what an earlier
    // result shows; copy what has to outlast it.
    const render::DrawList& build() {
        frame::buildDrawList(e, list, measure);
        return list;
    }

    // Lists picture names, not entity names, in the order the pass draws them.
    static std::vector<std::string> names(const render::Pass& p) {
        std::vector<std::string> out;
        for (const render::SpriteCmd& s : p.sprites) {
            out.push_back(s.sprite);
        }
        return out;
    }

    engine::Engine e;
    render::Camera* cam;
    render::DrawList list;
    render::EstimatedTextMeasurer measure;
};

} // namespace

TEST_F(SceneDraw, SpritesByOrderThenCreationCullingWhatNoCameraSees) {
    sprite("a", {1, 0}, 2, "a");
    sprite("b", {0, 0}, 0, "b");
    sprite("c", {2, 0}, 2, "c");
    // Far beyond the right edge of the view at 6.67; the next one lies under the bottom edge at
    // -5.
    sprite("far", {50, 0}, 0, "far");
    sprite("below", {0, -6}, 0, "below");
    // A sprite is 1 unit wide by default, so this one starts at 6.5, just inside 6.67.
    sprite("edge", {7, 0}, 1, "edge"); // centre outside, corner inside the view
    sprite("hidden", {0, 0}, 0, "hidden")->entity().setActive(false);
    sprite("disabled", {0, 0}, 0, "disabled")->setEnabled(false);
    sprite("clear", {0, 0}, 0, "clear")->color.a = 0;
    sprite("blank", {0, 0}, 0, "");

    const render::DrawList& l = build();
    ASSERT_EQ(l.passes.size(), 1u);
    const render::Pass& p = l.passes[0];
    EXPECT_EQ(p.target, 0);
    // "edge" has order 1 and so precedes "a", which was made earlier; "a" and "c" share order 2
    // and keep their creation order. The other six are out of view, inactive, disabled, fully
    // transparent or without a picture.
    EXPECT_EQ(names(p), (std::vector<std::string>{"b", "edge", "a", "c"}));
    // The camera clips to its viewport and clears it before drawing.
    ASSERT_GE(p.order.size(), 3u);
    // `order` holds the sequence of command kinds, while the data lies in one list per kind. The
    // second command is the pass's first rectangle, hence rects[0] below.
    EXPECT_EQ(p.order[0].kind, DrawCmd::Kind::Clip);
    EXPECT_EQ(p.order[1].kind, DrawCmd::Kind::Rect);
    EXPECT_EQ(p.rects[0].color, cam->background);
    EXPECT_EQ(p.order.back().kind, DrawCmd::Kind::Clip);
    // The closing clip command pops the one pushed at the start.
    EXPECT_FALSE(p.clips.back().push);
}

TEST_F(SceneDraw, SpritePixelsFollowPositionScaleAndRotation) {
    render::SpriteRenderer* s = sprite("s", {1, 2});
    s->size = {1, 0.5f};
    s->entity().setLocalScale({2, 2, 1});
    s->entity().setRotation(engine::Quat::fromZ(90));
    cam->entity().setPosition({1, 0, -10});

    const render::SpriteCmd c = build().passes[0].sprites.at(0);
    // The camera moved to x = 1 with the sprite, which puts it in the middle across; it stays 2
    // units, or 120 pixels, above the centre.
    EXPECT_FLOAT_EQ(c.cx, 400);
    EXPECT_FLOAT_EQ(c.cy, 300 - 120);
    // Size times scale times pixels per unit: 1 * 2 * 60 across and 0.5 * 2 * 60 down. The
    // rotation travels separately and does not swap the two.
    EXPECT_FLOAT_EQ(c.w, 120);
    EXPECT_FLOAT_EQ(c.h, 60);
    // The sign turns because pixel y points down: +90 degrees in the world is -pi/2 on the screen.
    EXPECT_NEAR(c.rotation, -1.5707963f, 1e-5f) << "counter-clockwise in the world";
}

TEST_F(SceneDraw, TargetCamerasComeFirstInDepthOrderAndRespectTheirMasks) {
    const int uiLayer = e.layerFromName("UI");
    auto minimapTarget = std::make_shared<render::RenderTarget>(128, 128, 16);
    auto otherTarget = std::make_shared<render::RenderTarget>(64, 64, 16);
    auto* second = e.createEntity("other cam")->addComponent<render::Camera>();
    second->targetTexture = otherTarget;
    second->depth = 3;
    auto* minimap = e.createEntity("minimap cam")->addComponent<render::Camera>();
    minimap->targetTexture = minimapTarget;
    // The target is square, so this camera sees 75 units to every side, enough for the sprite at x
    // = 60.
    minimap->orthographicSize = 75;
    minimap->depth = -1;
    minimap->background = {0, 0, 0, 1};
    // Clears only the UI layer's bit, which is why "marker" is missing from this camera's pass and
    // present in the other two.
    minimap->cullingMask &= ~(1u << uiLayer);

    sprite("ground", {0, 0}, 0, "ground");
    sprite("marker", {0, 0}, 1, "marker")->entity().setLayer(uiLayer);
    sprite("distant", {60, 0}, 0, "distant"); // only the minimap reaches that far

    engine::Entity* canvas = e.createEntity("hud");
    canvas->addComponent<ui::Canvas>();
    auto* image = e.createEntity("map", canvas)->addComponent<ui::RawImage>();
    image->texture = minimapTarget;

    const render::DrawList& l = build();
    ASSERT_EQ(l.passes.size(), 3u);
    // Depth -1 comes before depth 3 although the minimap camera was created later. The screen
    // pass, target 0, follows both, because it shows a picture that one of them draws.
    EXPECT_EQ(l.passes[0].target, minimapTarget->id());
    EXPECT_EQ(l.passes[1].target, otherTarget->id());
    EXPECT_EQ(l.passes[2].target, 0);
    EXPECT_EQ(l.passes[0].width, 128);
    EXPECT_EQ(l.passes[0].clear, minimap->background);
    EXPECT_EQ(names(l.passes[0]), (std::vector<std::string>{"ground", "distant"}));
    EXPECT_EQ(names(l.passes[1]), (std::vector<std::string>{"ground", "marker"}));
    EXPECT_EQ(names(l.passes[2]), (std::vector<std::string>{"ground", "marker"}));
    ASSERT_EQ(l.passes[2].targetImages.size(), 1u);
    EXPECT_EQ(l.passes[2].targetImages[0].target, minimapTarget->id());

    // A released target is drawn afresh, once.
    EXPECT_TRUE(l.passes[0].targetReleased);
    // The first build already drew into the target, so the flag is down on the second one.
    EXPECT_FALSE(build().passes[0].targetReleased);
    minimapTarget->release();
    EXPECT_TRUE(build().passes[0].targetReleased);
    // Building the list also brings the released target back to the created state.
    EXPECT_TRUE(minimapTarget->created());

    minimap->entity().setActive(false);
    EXPECT_EQ(build().passes.size(), 2u);
}

TEST_F(SceneDraw, ScreenCamerasClipToTheirViewportsInDepthOrder) {
    cam->viewport = {0, 0.25f, 1, 0.5f};
    auto* overlay = e.createEntity("overlay cam")->addComponent<render::Camera>();
    overlay->depth = 1;
    overlay->clearBackground = false;
    overlay->viewport = {0.75f, 0.75f, 0.25f, 0.25f};
    sprite("thing", {0, 0});

    const render::Pass& p = build().passes.at(0);
    // Each camera adds a push and a pop, so index 2 is the second camera's push.
    ASSERT_EQ(p.clips.size(), 4u);
    const render::ClipCmd& first = p.clips[0];
    EXPECT_TRUE(first.push);
    EXPECT_FLOAT_EQ(first.x, 0);
    // Viewports are fractions measured from the bottom left. This one ends at 0.25 + 0.5 = 0.75 of
    // the height, which leaves 0.25 * 600 = 150 pixels above it.
    EXPECT_FLOAT_EQ(first.y, 150);
    EXPECT_FLOAT_EQ(first.w, 800);
    EXPECT_FLOAT_EQ(first.h, 300);
    const render::ClipCmd& second = p.clips[2];
    EXPECT_FLOAT_EQ(second.x, 600);
    EXPECT_FLOAT_EQ(second.y, 0);
    EXPECT_EQ(p.rects.size(), 1u) << "the overlay camera does not clear";
    // One sprite, drawn once for each camera that sees it.
    ASSERT_EQ(p.sprites.size(), 2u);
    EXPECT_FLOAT_EQ(p.sprites[0].cx, 400);
    // The scale follows the viewport's height: 300 pixels for 10 units make the 1-unit sprite 30
    // pixels wide.
    EXPECT_FLOAT_EQ(p.sprites[0].w, 30);
    // The middle of the overlay's viewport: 600 + 200 / 2 across and 150 / 2 down.
    EXPECT_FLOAT_EQ(p.sprites[1].cx, 700);
    EXPECT_FLOAT_EQ(p.sprites[1].cy, 75);
}

TEST_F(SceneDraw, LinesAndWorldCanvases) {
    auto* line = e.createEntity("trail")->addComponent<render::LineRenderer>();
    line->setPositionCount(3);
    line->setPosition(0, {0, 0, 0});
    line->setPosition(1, {1, 1, 0});
    line->setPosition(2, {2, 0, 0});
    line->setPosition(7, {9, 9, 0}); // ignored
    line->width = 0.5f;
    auto* gone = e.createEntity("gone")->addComponent<render::LineRenderer>();
    // Starts at x = 40, outside the view, so just one line is expected below.
    gone->points = {{40, 0, 0}, {41, 0, 0}};

    engine::Entity* hero = e.createEntity("hero");
    hero->setPosition({-2, 1, 0});
    engine::Entity* names = e.createEntity("name canvas", hero);
    names->setLocalScale({0.01f, 0.01f, 1});
    auto* nameCanvas = names->addComponent<ui::Canvas>();
    nameCanvas->renderMode = ui::RenderMode::WorldSpace;
    // Scaled by 0.01 the canvas is 2 x 0.5 world units. Centred on the hero at (-2, 1), it spans x
    // from -3 to -1 and y from 0.75 to 1.25.
    nameCanvas->sizeDelta = {200, 50};
    auto* label = e.createEntity("name", names)->addComponent<ui::Label>();
    // Anchors at opposite corners with a zero sizeDelta stretch the label over the whole canvas,
    // so the text box checked below is the canvas's own.
    label->anchorMin = {0, 0};
    label->anchorMax = {1, 1};
    label->sizeDelta = {0, 0};
    label->text = "Ann";
    label->fontSize = 30;

    const render::Pass& p = build().passes.at(0);
    ASSERT_EQ(p.lines.size(), 1u);
    // The points are flattened to x, y pairs in pixels: world (1, 1) gives 460, 240.
    EXPECT_EQ(p.lines[0].points, (std::vector<float>{400, 300, 460, 240, 520, 300}));
    EXPECT_FLOAT_EQ(p.lines[0].width, 30);
    ASSERT_EQ(p.texts.size(), 1u);
    const render::TextCmd& t = p.texts[0];
    EXPECT_EQ(t.utf8, "Ann");
    EXPECT_FLOAT_EQ(t.x, 400 - 3 * 60);     // left edge at x = -3
    EXPECT_FLOAT_EQ(t.y, 300 - 1.25f * 60); // top edge at y = 1.25
    EXPECT_FLOAT_EQ(t.w, 120);
    EXPECT_FLOAT_EQ(t.size, 30 * 0.01f * 60);

    // The canvas is the hero's child and moves out of view with it.
    hero->setPosition({30, 0, 0});
    EXPECT_TRUE(build().passes.at(0).texts.empty()) << "a canvas out of view is culled";
}
