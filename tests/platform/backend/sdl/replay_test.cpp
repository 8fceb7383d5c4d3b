// The draw-list replay on the software renderer: each kind of command lands on the pixels it
// should, in order, clipped, and render-target passes show through their pictures.
#include <gtest/gtest.h>

#include <cmath>

#include "content/art/sprites.h"
#include "platform/engine/log.h"
#include "support/sdl_window.h"

namespace {

using namespace desktop_test;
using render::Color;

// Builds draw lists by hand, replays them through a software renderer and checks single pixels or
// counts of pixels in the result. A test fills a pass from screen(), gives draw() its passes in
// the order they are to be replayed, and reads the returned picture with at() and countWhere(),
// where y grows downwards. A render-target pass comes before the pass that shows its picture. The
// replayer lives through the whole test, so targets, loaded textures and the record of logged
// names carry over between draw() calls, and several tests depend on that.
constexpr float kPi = 3.14159265358979f;

// The far edges are exclusive: x = 10 with w = 50 covers columns 10 to 59, and y = 20 with h = 30
// covers rows 20 to 49. The probes sit on both sides of these edges, and the count of 1500 catches
// stray pixels elsewhere.
TEST_F(ReplayTest, FilledRectCoversExactlyItsPixels) {
    auto pass = screen();
    pass.add(render::RectCmd{.x = 10, .y = 20, .w = 50, .h = 30, .color = {1, 0, 0, 1}});
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 10, 20), kRed);
    EXPECT_EQ(at(px, 59, 49), kRed);
    EXPECT_EQ(at(px, 35, 35), kRed);
    EXPECT_EQ(at(px, 9, 20), kBlack);
    EXPECT_EQ(at(px, 60, 49), kBlack);
    EXPECT_EQ(at(px, 10, 19), kBlack);
    EXPECT_EQ(at(px, 10, 50), kBlack);
    EXPECT_EQ(countWhere(px, 0, 0, kWidth, kHeight, [](const Rgba& c) { return c == kRed; }),
              50 * 30);
}

// The pass holds no commands, so the clear has to happen even when there is nothing to draw.
TEST_F(ReplayTest, PassClearColourFillsTheScreen) {
    auto pass = screen();
    pass.clear = {0, 0, 1, 1};
    const auto px = draw({pass});
    EXPECT_EQ(countWhere(px, 0, 0, kWidth, kHeight, [](const Rgba& c) { return c == kBlue; }),
              kWidth * kHeight);
}

// The sprite covers 40 to 59 both ways and the last rectangle 55 to 64. Pixel (58, 58) lies in all
// three shapes and must show the last one; a replay that grouped rectangles apart from sprites
// would fail here or at (45, 45).
TEST_F(ReplayTest, CommandsPaintInTheirOrderAcrossKinds) {
    auto pass = screen();
    pass.add(render::RectCmd{.x = 0, .y = 0, .w = 100, .h = 100, .color = {1, 0, 0, 1}});
    pass.add(render::SpriteCmd{
        .sprite = "white", .cx = 50, .cy = 50, .w = 20, .h = 20, .tint = {0, 1, 0, 1}});
    pass.add(render::RectCmd{.x = 55, .y = 55, .w = 10, .h = 10, .color = {0, 0, 1, 1}});
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 10, 10), kRed);
    EXPECT_EQ(at(px, 45, 45), kGreen);
    EXPECT_EQ(at(px, 58, 58), kBlue);
}

TEST_F(ReplayTest, HalfTransparentColourBlendsWithWhatIsBelow) {
    auto pass = screen();
    pass.add(render::RectCmd{.x = 0, .y = 0, .w = 40, .h = 40, .color = {1, 1, 1, 0.5f}});
    const auto px = draw({pass});
    const Rgba c = at(px, 20, 20);
    // White at half alpha over black gives 0.5 * 255 = 127.5; the tolerance leaves room for the
    // renderer's rounding.
    EXPECT_NEAR(c[0], 128, 2);
    EXPECT_NEAR(c[1], 128, 2);
    EXPECT_NEAR(c[2], 128, 2);
}

// The outline grows inwards from the rectangle's edge. With a width of 4 the left band is columns
// 20 to 23 and the bottom band rows 56 to 59, so the outer size stays 60 x 40.
TEST_F(ReplayTest, OutlinedRectLeavesItsInsideUntouched) {
    auto pass = screen();
    pass.add(
        render::RectCmd{.x = 20, .y = 20, .w = 60, .h = 40, .color = {1, 1, 1, 1}, .outline = 4});
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 20, 20), kWhite);
    EXPECT_EQ(at(px, 23, 40), kWhite); // left side, 4 wide
    EXPECT_EQ(at(px, 79, 59), kWhite); // bottom-right corner
    EXPECT_EQ(at(px, 50, 57), kWhite); // bottom side
    EXPECT_EQ(at(px, 24, 40), kBlack); // just inside the left side
    EXPECT_EQ(at(px, 50, 40), kBlack); // the middle
    EXPECT_EQ(at(px, 80, 40), kBlack); // outside
}

// The top-left arc has its centre at (40, 40) and a radius of 20. Pixel (20, 20) is about 28 away
// and stays black, while (30, 30) is about 14 away and is filled. The middles of the sides lie
// outside the corner squares and reach the full edge.
TEST_F(ReplayTest, RoundedRectCutsItsCorners) {
    auto pass = screen();
    pass.add(
        render::RectCmd{.x = 20, .y = 20, .w = 60, .h = 60, .color = {1, 1, 1, 1}, .radius = 20});
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 20, 20), kBlack);
    EXPECT_EQ(at(px, 79, 20), kBlack);
    EXPECT_EQ(at(px, 79, 79), kBlack);
    EXPECT_EQ(at(px, 20, 79), kBlack);
    EXPECT_EQ(at(px, 50, 21), kWhite);
    EXPECT_EQ(at(px, 21, 50), kWhite);
    EXPECT_EQ(at(px, 78, 50), kWhite);
    EXPECT_EQ(at(px, 50, 78), kWhite);
    EXPECT_EQ(at(px, 50, 50), kWhite);
    // A corner pixel well inside the arc is filled.
    EXPECT_EQ(at(px, 30, 30), kWhite);
}

TEST_F(ReplayTest, RoundedOutlineIsARing) {
    auto pass = screen();
    pass.add(render::RectCmd{
        .x = 20, .y = 20, .w = 60, .h = 60, .color = {1, 1, 1, 1}, .radius = 20, .outline = 4});
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 50, 21), kWhite);
    EXPECT_EQ(at(px, 21, 50), kWhite);
    EXPECT_EQ(at(px, 50, 50), kBlack);
    // Row 30 is 10 pixels below the top edge, well past the 4 pixel band, so a filled shape with a
    // rounded border would fail here.
    EXPECT_EQ(at(px, 50, 30), kBlack);
    EXPECT_EQ(at(px, 20, 20), kBlack);
}

TEST_F(ReplayTest, SpriteRotatesAboutItsCentre) {
    // An 80 x 20 bar: lying, it reaches 40 pixels left and right; turned a quarter, up and down.
    auto lying = screen();
    // cx and cy give the centre, not a corner: lying, the bar spans columns 60 to 139 and rows 70
    // to 89. After the quarter turn it spans columns 90 to 109 and rows 40 to 119, so the same
    // probe points swap their colours.
    lying.add(render::SpriteCmd{.sprite = "white", .cx = 100, .cy = 80, .w = 80, .h = 20});
    const auto a = draw({lying});
    EXPECT_EQ(at(a, 130, 80), kWhite);
    EXPECT_EQ(at(a, 70, 80), kWhite);
    EXPECT_EQ(at(a, 100, 110), kBlack);

    auto turned = screen();
    turned.add(render::SpriteCmd{
        .sprite = "white", .cx = 100, .cy = 80, .w = 80, .h = 20, .rotation = kPi / 2});
    const auto b = draw({turned});
    EXPECT_EQ(at(b, 100, 110), kWhite);
    EXPECT_EQ(at(b, 100, 50), kWhite);
    EXPECT_EQ(at(b, 130, 80), kBlack);
    EXPECT_EQ(at(b, 70, 80), kBlack);
    // The covered area stays the bar's area.
    const int lit = countWhere(b, 0, 0, kWidth, kHeight, [](const Rgba& c) { return c[0] > 128; });
    // The bar covers 1600 pixels. The allowance of 80 is for edge pixels that the turned shape may
    // gain or lose.
    EXPECT_NEAR(lit, 80 * 20, 80);
}

TEST_F(ReplayTest, SpriteRotationIsClockwiseOnScreen) {
    // Turned clockwise by 45 degrees, the bar's right end goes down (y grows downwards).
    auto pass = screen();
    pass.add(render::SpriteCmd{
        .sprite = "white", .cx = 100, .cy = 80, .w = 80, .h = 8, .rotation = kPi / 4});
    const auto px = draw({pass});
    // The offset (20, 20) from the centre lies on the turned bar's axis, about 28 pixels out of
    // its reach of 40. A turn the other way would light (120, 60) instead.
    EXPECT_EQ(at(px, 120, 100), kWhite);
    EXPECT_EQ(at(px, 80, 60), kWhite);
    EXPECT_EQ(at(px, 120, 60), kBlack);
}

// White times the tint gives the tint itself, so the first sprite comes out pure green. The second
// tint changes alpha alone, and half-transparent white over black gives about 128.
TEST_F(ReplayTest, SpriteTintMultipliesItsColour) {
    auto pass = screen();
    pass.add(render::SpriteCmd{
        .sprite = "white", .cx = 50, .cy = 50, .w = 20, .h = 20, .tint = {0, 1, 0, 1}});
    pass.add(render::SpriteCmd{
        .sprite = "white", .cx = 150, .cy = 50, .w = 20, .h = 20, .tint = {1, 1, 1, 0.5f}});
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 50, 50), kGreen);
    EXPECT_NEAR(at(px, 150, 50)[0], 128, 2);
}

TEST_F(ReplayTest, FittedSpriteKeepsTheImageShape) {
    // "white" is square: fitted into 80 x 20 it is a 20 x 20 square at the same centre.
    const art::Image* img = art::findSprite("white");
    ASSERT_NE(img, nullptr);
    // The numbers below hold for a square image: the height of 20 is the tighter limit, so the
    // picture covers columns 90 to 109 and rows 70 to 89. Columns 85 and 115 are inside the 80
    // wide box but beside the picture, and would be white if it were stretched.
    ASSERT_EQ(img->width, img->height);
    auto pass = screen();
    pass.add(
        render::SpriteCmd{.sprite = "white", .cx = 100, .cy = 80, .w = 80, .h = 20, .fit = true});
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 100, 80), kWhite);
    EXPECT_EQ(at(px, 91, 71), kWhite);
    EXPECT_EQ(at(px, 108, 88), kWhite);
    EXPECT_EQ(at(px, 115, 80), kBlack);
    EXPECT_EQ(at(px, 85, 80), kBlack);
    EXPECT_EQ(countWhere(px, 0, 0, kWidth, kHeight, [](const Rgba& c) { return c[0] > 128; }),
              20 * 20);
}

TEST_F(ReplayTest, UnknownSpriteDrawsNothingAndIsLoggedOnce) {
    engine::LogCapture log;
    auto pass = screen();
    pass.add(render::SpriteCmd{.sprite = "no_such_sprite", .cx = 50, .cy = 50, .w = 40, .h = 40});
    const auto a = draw({pass});
    // The second replay meets the same unknown name again; the single log line shows that the
    // replayer remembers what it has reported.
    draw({pass});
    EXPECT_EQ(countWhere(a, 0, 0, kWidth, kHeight, [](const Rgba& c) { return !isBlack(c); }), 0);
    EXPECT_EQ(log.count("render: no sprite named \"no_such_sprite\""), 1);
}

// The width is spread evenly about the line: 6 pixels around y = 50 cover rows 47 to 52, so rows
// 45 and 55 stay black.
TEST_F(ReplayTest, LineHasItsWidth) {
    auto pass = screen();
    pass.add(render::LineCmd{.points = {20, 50, 180, 50}, .width = 6, .color = {1, 1, 1, 1}});
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 100, 48), kWhite);
    EXPECT_EQ(at(px, 100, 51), kWhite);
    EXPECT_EQ(at(px, 100, 55), kBlack);
    EXPECT_EQ(at(px, 100, 45), kBlack);
    EXPECT_EQ(at(px, 15, 50), kBlack); // no caps beyond the ends
    EXPECT_EQ(at(px, 185, 50), kBlack);
}

// The points are a flat list of x, y pairs, here (20, 100), (100, 100) and (100, 20), which make
// two segments meeting at a right angle. Pixel (60, 60) is the midpoint between the two free ends,
// where a closing line would pass.
TEST_F(ReplayTest, PolylineFollowsEverySegment) {
    auto pass = screen();
    pass.add(
        render::LineCmd{.points = {20, 100, 100, 100, 100, 20}, .width = 4, .color = {1, 1, 1, 1}});
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 60, 100), kWhite);
    EXPECT_EQ(at(px, 100, 60), kWhite);
    EXPECT_EQ(at(px, 100, 100), kWhite); // the join is filled
    EXPECT_EQ(at(px, 60, 60), kBlack);   // no chord between the ends
}

TEST_F(ReplayTest, TextDrawsInsideItsBoxByAlignment) {
    // Letter edges are smoothed, so a threshold is used to count clearly lit pixels and leave out
    // the faint ones.
    auto bright = [](const Rgba& c) { return c[0] > 100; };
    for (auto align :
         {render::TextAlign::Left, render::TextAlign::Center, render::TextAlign::Right}) {
        auto pass = screen();
        pass.add(render::TextCmd{.utf8 = "Arena",
                                 .x = 10,
                                 .y = 10,
                                 .w = 180,
                                 .h = 40,
                                 .size = 24,
                                 .color = {1, 1, 1, 1},
                                 .align = align});
        const auto px = draw({pass});
        // countWhere() takes two corners, not a corner and a size: the box at (10, 10) of 180 x 40
        // ends at (190, 50).
        const int inside = countWhere(px, 10, 10, 190, 50, bright);
        EXPECT_GT(inside, 50);
        EXPECT_EQ(countWhere(px, 0, 0, kWidth, kHeight, bright), inside); // nothing outside the box
        // Three strips at the left, middle and right of the box, with gaps between them. The
        // checks rely on the word being short enough at size 24 to leave the strips on its far
        // side empty.
        const int left = countWhere(px, 10, 10, 60, 50, bright);
        const int middle = countWhere(px, 70, 10, 130, 50, bright);
        const int right = countWhere(px, 140, 10, 190, 50, bright);
        if (align == render::TextAlign::Left) {
            EXPECT_GT(left, 0);
            EXPECT_EQ(right, 0);
        } else if (align == render::TextAlign::Center) {
            EXPECT_GT(middle, 0);
            EXPECT_EQ(left, 0);
            EXPECT_EQ(right, 0);
        } else {
            EXPECT_GT(right, 0);
            EXPECT_EQ(left, 0);
        }
    }
}

TEST_F(ReplayTest, TextTakesItsColour) {
    auto pass = screen();
    pass.add(render::TextCmd{
        .utf8 = "Arena", .x = 10, .y = 10, .w = 180, .h = 40, .size = 24, .color = {1, 0, 0, 1}});
    const auto px = draw({pass});
    EXPECT_GT(countWhere(px, 0, 0, kWidth, kHeight, [](const Rgba& c) { return c[0] > 100; }), 50);
    // Smoothed edges fade from red to black, so green and blue must stay at zero even there; white
    // letters showing through the tint would break this.
    EXPECT_EQ(
        countWhere(px, 0, 0, kWidth, kHeight, [](const Rgba& c) { return c[1] > 0 || c[2] > 0; }),
        0);
}

TEST_F(ReplayTest, RenderTargetPassShowsThroughItsPicture) {
    render::Pass target{.target = 1, .width = 40, .height = 40, .clear = {0, 1, 0, 1}};
    target.add(render::RectCmd{.x = 0, .y = 0, .w = 20, .h = 20, .color = {0, 0, 1, 1}});
    auto pass = screen();
    pass.add(
        render::TargetImageCmd{.target = 1, .x = 100, .y = 50, .w = 80, .h = 80}); // twice the size
    // The target is drawn before the screen pass that shows it. At twice the size, screen pixel
    // (110, 60) maps to ((110 - 100) / 2, (60 - 50) / 2) = (5, 5), inside the blue square. The
    // picture ends at row 129, so (110, 135) is below it.
    const auto px = draw({target, pass});
    EXPECT_EQ(at(px, 110, 60), kBlue);   // the target's (5, 5)
    EXPECT_EQ(at(px, 170, 120), kGreen); // the target's (35, 35)
    EXPECT_EQ(at(px, 150, 60), kGreen);  // the target's (25, 5)
    EXPECT_EQ(at(px, 90, 60), kBlack);
    EXPECT_EQ(at(px, 110, 135), kBlack);
    // The screen pass takes up no target of its own.
    EXPECT_EQ(replayer->targetCount(), 1u);
}

TEST_F(ReplayTest, TargetPictureIsTintedAndUnknownTargetsDrawNothing) {
    render::Pass target{.target = 3, .width = 10, .height = 10, .clear = {1, 1, 1, 1}};
    auto pass = screen();
    pass.add(render::TargetImageCmd{
        .target = 3, .x = 0, .y = 0, .w = 50, .h = 50, .tint = {1, 0, 0, 1}});
    // No pass ever draws target 9, so its picture has nothing to show and must leave the black
    // background alone.
    pass.add(render::TargetImageCmd{.target = 9, .x = 100, .y = 0, .w = 50, .h = 50});
    const auto px = draw({target, pass});
    EXPECT_EQ(at(px, 25, 25), kRed);
    EXPECT_EQ(countWhere(px, 100, 0, 150, 50, [](const Rgba& c) { return !isBlack(c); }), 0);
}

TEST_F(ReplayTest, RenderTargetFollowsItsPassSize) {
    render::Pass big{.target = 2, .width = 40, .height = 40, .clear = {0, 1, 0, 1}};
    auto pass = screen();
    pass.add(render::TargetImageCmd{.target = 2, .x = 0, .y = 0, .w = 40, .h = 40});
    draw({big, pass});
    // Half as wide: the picture is 20 pixels wide and stretched back to 40 on the screen.
    render::Pass small{.target = 2, .width = 20, .height = 40, .clear = {0, 0, 1, 1}};
    small.add(render::RectCmd{.x = 10, .y = 0, .w = 10, .h = 40, .color = {1, 0, 0, 1}});
    // Same target id, new size. Red fills the target's columns 10 to 19, which stretch to screen
    // columns 20 to 39. Had the old 40 wide texture been kept, red would land on columns 10 to 19
    // and (15, 20) would not be blue.
    const auto px = draw({small, pass});
    EXPECT_EQ(at(px, 5, 20), kBlue);
    EXPECT_EQ(at(px, 15, 20), kBlue);
    EXPECT_EQ(at(px, 25, 20), kRed);
    EXPECT_EQ(at(px, 35, 20), kRed);
}

// The three replays depend on their order, since each starts from the picture the one before left
// in target 4.
TEST_F(ReplayTest, TargetKeepsItsPictureUnlessClearedOrReleased) {
    render::Pass first{.target = 4, .width = 20, .height = 20, .clear = {0, 1, 0, 1}};
    auto pass = screen();
    pass.add(render::TargetImageCmd{.target = 4, .x = 0, .y = 0, .w = 20, .h = 20});
    draw({first, pass});

    // Not cleared: the picture of the last frame stays.
    render::Pass kept{.target = 4, .width = 20, .height = 20, .clearTarget = false};
    EXPECT_EQ(at(draw({kept, pass}), 10, 10), kGreen);

    // Released: it starts again from nothing, so the black screen shows through.
    render::Pass released{
        .target = 4, .width = 20, .height = 20, .clearTarget = false, .targetReleased = true};
    EXPECT_EQ(at(draw({released, pass}), 10, 10), kBlack);
}

// The target's right half is never painted. It must begin transparent, not black, so that the blue
// clear colour shows at (16, 10).
TEST_F(ReplayTest, NewTargetThatIsNotClearedStartsTransparent) {
    auto below = screen();
    below.clear = {0, 0, 1, 1};
    render::Pass target{.target = 5, .width = 20, .height = 20, .clearTarget = false};
    target.add(render::RectCmd{.x = 0, .y = 0, .w = 10, .h = 20, .color = {1, 0, 0, 1}});
    below.add(render::TargetImageCmd{.target = 5, .x = 0, .y = 0, .w = 20, .h = 20});
    const auto px = draw({target, below});
    EXPECT_EQ(at(px, 3, 10), kRed);
    EXPECT_EQ(at(px, 16, 10), kBlue);
}

// The clip covers 0 to 49 both ways, with its far edges exclusive like a rectangle's. The blue
// square lies wholly outside it, so it appears only if the pop has lifted the clip.
TEST_F(ReplayTest, ClipLimitsDrawingUntilPopped) {
    auto pass = screen();
    pass.add(render::ClipCmd{.push = true, .x = 0, .y = 0, .w = 50, .h = 50});
    pass.add(render::RectCmd{.x = 0, .y = 0, .w = 200, .h = 160, .color = {1, 0, 0, 1}});
    pass.add(render::ClipCmd{.push = false});
    pass.add(render::RectCmd{.x = 150, .y = 100, .w = 10, .h = 10, .color = {0, 0, 1, 1}});
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 25, 25), kRed);
    EXPECT_EQ(at(px, 49, 49), kRed);
    EXPECT_EQ(at(px, 50, 49), kBlack);
    EXPECT_EQ(at(px, 75, 75), kBlack);
    EXPECT_EQ(at(px, 155, 105), kBlue);
}

// While both clips are active, drawing is limited to their overlap, 50 to 99 both ways. The first
// pop restores the outer clip, not the full screen, so blue fills 0 to 99. Pixel (120, 60) is
// inside the inner clip but outside the outer one, so an inner clip that merely replaced the outer
// would let red through there.
TEST_F(ReplayTest, NestedClipsIntersect) {
    auto pass = screen();
    pass.add(render::ClipCmd{.push = true, .x = 0, .y = 0, .w = 100, .h = 100});
    pass.add(render::ClipCmd{.push = true, .x = 50, .y = 50, .w = 100, .h = 100});
    pass.add(render::RectCmd{.x = 0, .y = 0, .w = 200, .h = 160, .color = {1, 0, 0, 1}});
    pass.add(render::ClipCmd{.push = false});
    pass.add(render::RectCmd{.x = 0, .y = 0, .w = 200, .h = 160, .color = {0, 0, 1, 1}});
    pass.add(render::ClipCmd{.push = false});
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 75, 75), kBlue); // painted twice; the outer clip let the blue in
    EXPECT_EQ(at(px, 25, 25), kBlue);
    EXPECT_EQ(at(px, 125, 125), kBlack); // outside the outer clip: neither
    EXPECT_EQ(at(px, 120, 60), kBlack);
}

// A clip of zero size has to shut out everything; treating it as no clip would paint the whole
// screen red.
TEST_F(ReplayTest, EmptyClipDrawsNothing) {
    auto pass = screen();
    pass.add(render::ClipCmd{.push = true, .x = 10, .y = 10, .w = 0, .h = 0});
    pass.add(render::RectCmd{.x = 0, .y = 0, .w = 200, .h = 160, .color = {1, 0, 0, 1}});
    pass.add(render::SpriteCmd{.sprite = "white", .cx = 50, .cy = 50, .w = 40, .h = 40});
    const auto px = draw({pass});
    EXPECT_EQ(countWhere(px, 0, 0, kWidth, kHeight, [](const Rgba& c) { return !isBlack(c); }), 0);
}

TEST_F(ReplayTest, ViewportLimitsClearAndCommandsOfItsPass) {
    auto base = screen();
    render::Pass view{.target = 0,
                      .width = kWidth,
                      .height = kHeight,
                      .clear = {0, 1, 0, 1},
                      .viewportX = 100,
                      .viewportY = 0,
                      .viewportW = 100,
                      .viewportH = 80};
    view.add(render::RectCmd{.x = 0, .y = 60, .w = 200, .h = 10, .color = {1, 0, 0, 1}});
    // The base pass clears the screen first. The second pass then clears just columns 100 to 199
    // of rows 0 to 79, and its red bar, though it starts at x = 0, is cut at the viewport's left
    // edge.
    const auto px = draw({base, view});
    EXPECT_EQ(at(px, 150, 40), kGreen);
    EXPECT_EQ(at(px, 150, 65), kRed);  // commands keep screen coordinates
    EXPECT_EQ(at(px, 50, 65), kBlack); // but stay inside the viewport
    EXPECT_EQ(at(px, 50, 40), kBlack);
    EXPECT_EQ(at(px, 150, 120), kBlack);
}

TEST_F(ReplayTest, DrawsAgainAfterTexturesWereDropped) {
    auto pass = screen();
    pass.add(render::SpriteCmd{.sprite = "white", .cx = 50, .cy = 50, .w = 20, .h = 20});
    pass.add(render::TextCmd{.utf8 = "Go", .x = 100, .y = 10, .w = 80, .h = 40, .size = 24});
    // The first replay fills the texture caches, so dropping them has something to remove. The
    // second must load the sprite and draw the text afresh instead of using textures that are
    // gone.
    draw({pass});
    replayer->dropTextures();
    EXPECT_EQ(replayer->text().cachedTexts(), 0u);
    const auto px = draw({pass});
    EXPECT_EQ(at(px, 50, 50), kWhite);
    EXPECT_GT(countWhere(px, 100, 10, 180, 50, [](const Rgba& c) { return c[0] > 100; }), 0);
}

} // namespace
