// Where widgets land: anchors, pivots, nesting, canvas scaling, grid layout, world canvases.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "ui_fixture.h"

using engine::Vec2;
using ui::Rect;
using ui_test::UiFixture;

namespace {

// Compares each side with a small tolerance, because anchors, pivots and scales go through float
// arithmetic.
void expectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

// One widget placed directly in the canvas. The size is added to the span between the anchors:
// with equal anchors it is the size itself, with stretched anchors a negative value leaves
// margins.
struct AnchorCase {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Rect want; // in a 1280 x 720 canvas at scale 1
};

} // namespace

class Layout : public UiFixture {};

TEST_F(Layout, AnchorsPivotsAndSizeInTheCanvas) {
    // The pivot is the point of the widget that lands on the anchor plus the position. For
    // "top-right corner, pulled in" the right edge is at 1280 - 10 = 1270, so x = 1270 - 100 =
    // 1170. For "stretched offset" the width is 1280 - 30 = 1250 and the pivot is at 640 + 15 =
    // 655, so x = 655 - 625 = 30.
    const AnchorCase cases[] = {
        {"centred default",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 30},
         {590, 345, 100, 30}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        {"top-right corner, pulled in",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -20},
         {100, 50},
         {1170, 650, 100, 50}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -40},
         {10, 20, 1260, 680}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {0, 660, 1280, 60}},
        {"pivot at bottom centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0},
         {0, 0},
         {200, 100},
         {540, 360, 200, 100}},
        {"stretched offset", {0, 0}, {1, 0}, {0.5f, 0.5f}, {15, 40}, {-30, 50}, {30, 15, 1250, 50}},
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto* w = e.createEntity(c.what, canvasEntity)->addComponent<ui::Widget>();
        w->anchorMin = c.anchorMin;
        w->anchorMax = c.anchorMax;
        w->pivot = c.pivot;
        w->anchoredPosition = c.position;
        w->sizeDelta = c.size;
        // Read straight after the fields are set, with no frame in between: the rectangle has to
        // follow the current values.
        expectRect(w->screenRect(), c.want);
    }
}

TEST_F(Layout, ChildrenArePlacedInTheirParentWidgetSkippingPlainEntities) {
    auto* panel = place<ui::Widget>("panel", 100, 50, 400, 200);
    auto* inner = e.createEntity("inner", &panel->entity())->addComponent<ui::Widget>();
    inner->anchorMin = {0, 0};
    inner->anchorMax = {1, 1};
    // The panel is 400 x 200 at (100, 50), so taking off 20 in each direction around its centre
    // leaves a margin of 10 on every side.
    inner->sizeDelta = {-20, -20};
    expectRect(inner->screenRect(), {110, 60, 380, 180});

    // An entity without a widget between them does not break the chain.
    engine::Entity* plain = e.createEntity("plain", &inner->entity());
    auto* corner = e.createEntity("corner", plain)->addComponent<ui::Widget>();
    corner->anchorMin = corner->anchorMax = corner->pivot = {1, 1};
    corner->sizeDelta = {30, 30};
    // The top right corner of inner is at (490, 240), and 30 less each way gives (460, 210). Had
    // the plain entity cut the chain, the widget would have landed against some other rectangle.
    expectRect(corner->screenRect(), {460, 210, 30, 30});
    EXPECT_EQ(corner->parentWidget(), inner);
}

// A match of 0 follows the width alone, 1 the height alone, and values between them blend the two.
struct ScaleCase {
    int width, height;
    float match;
    float want;
};

TEST(CanvasScale, MatchesWidthOrHeightLogarithmically) {
    // The ratios to 1280 x 720 are blended as logarithms, which amounts to multiplying their
    // powers. For 640 x 720 at 0.5 that is sqrt(0.5 * 1), about 0.707, where a plain average would
    // give 0.75.
    const ScaleCase cases[] = {
        {1280, 720, 0.5f, 1},
        {2560, 1440, 0.5f, 2},
        {640, 720, 0, 0.5f},
        {640, 720, 1, 1},
        {640, 720, 0.5f, std::sqrt(0.5f)},
        {1920, 720, 0.5f, std::sqrt(1.5f)},
        {1920, 1080, 0, 1.5f},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " match " +
                     std::to_string(c.match));
        engine::Engine e(engine::EngineDef{.screenWidth = c.width, .screenHeight = c.height});
        auto* canvas = e.createEntity("canvas")->addComponent<ui::Canvas>();
        canvas->matchWidthOrHeight = c.match;
        auto* w = e.createEntity("w", &canvas->entity())->addComponent<ui::Widget>();
        w->anchorMin = w->anchorMax = w->pivot = {0, 0};
        w->anchoredPosition = {10, 10};
        w->sizeDelta = {100, 30};
        EXPECT_NEAR(w->scaleFactor(), c.want, 1e-4f);
        // The canvas itself always covers the whole screen in pixels; the scale applies to what is
        // placed in it, positions as well as sizes.
        expectRect(canvas->screenRect(),
                   {0, 0, static_cast<float>(c.width), static_cast<float>(c.height)});
        expectRect(w->screenRect(), {10 * c.want, 10 * c.want, 100 * c.want, 30 * c.want});
    }
}

// Cells are handed out by child order among the active widgets, so hiding one closes the gap and
// showing it again pushes the later ones on.
TEST_F(Layout, GridPlacesActiveChildrenInChildOrder) {
    auto* grid = e.createEntity("grid", canvasEntity)->addComponent<ui::GridLayout>();
    grid->anchorMin = grid->anchorMax = grid->pivot = {0, 1}; // top-left of the screen
    grid->sizeDelta = {300, 300};
    grid->cellSize = {100, 50};
    grid->spacing = {10, 10};
    std::vector<ui::Widget*> cells;
    for (const char* n : {"c0", "c1", "c2", "c3"}) {
        cells.push_back(e.createEntity(n, &grid->entity())->addComponent<ui::Widget>());
    }
    e.createEntity("no widget", &grid->entity()); // takes no cell
    // With c1 hidden, c2 moves up into the second cell and c3 starts the second row, at y = 670 -
    // 50 - 10 = 610.
    cells[1]->entity().setActive(false);

    // Two cells of 100 and a gap of 10 fit in 300.
    expectRect(cells[0]->screenRect(), {0, 670, 100, 50});
    expectRect(cells[2]->screenRect(), {110, 670, 100, 50});
    expectRect(cells[3]->screenRect(), {0, 610, 100, 50});

    // A set column count overrides what fits. Three columns need 320, so the third cell, at x =
    // 220, reaches past the 300 of the grid.
    grid->columns = 3;
    expectRect(cells[3]->screenRect(), {220, 670, 100, 50});

    // Now c1 takes its place back, c2 moves to the third column and c3 wraps to the second row.
    cells[1]->entity().setActive(true);
    expectRect(cells[1]->screenRect(), {110, 670, 100, 50});
    expectRect(cells[2]->screenRect(), {220, 670, 100, 50});
    expectRect(cells[3]->screenRect(), {0, 610, 100, 50});
}

TEST_F(Layout, WorldCanvasIsPlacedAroundItsEntityInWorldUnits) {
    engine::Entity* hero = e.createEntity("hero");
    hero->setPosition({5, 3, 0});
    engine::Entity* holder = e.createEntity("names", hero);
    // The scale turns canvas units into world units: 200 x 50 becomes 2 x 0.5. Centred on the hero
    // at (5, 3), that starts at (4, 2.75).
    holder->setLocalScale({0.01f, 0.01f, 1});
    auto* world = holder->addComponent<ui::Canvas>();
    world->renderMode = ui::RenderMode::WorldSpace;
    world->sizeDelta = {200, 50};
    auto* name = e.createEntity("name", holder)->addComponent<ui::Label>();
    // Stretched over the whole canvas with no margin, so the label's rectangle must equal that of
    // the canvas.
    name->anchorMin = {0, 0};
    name->anchorMax = {1, 1};
    name->sizeDelta = {0, 0};

    expectRect(world->screenRect(), {4, 2.75f, 2, 0.5f});
    expectRect(name->screenRect(), {4, 2.75f, 2, 0.5f});
    EXPECT_NEAR(name->scaleFactor(), 0.01f, 1e-6f);

    // Moving the parent is enough to move the label: the new rectangle is worked out from the
    // entity's transform when asked for, with no frame run.
    hero->setPosition({-5, 0, 0});
    expectRect(name->screenRect(), {-6, -0.25f, 2, 0.5f});
}
