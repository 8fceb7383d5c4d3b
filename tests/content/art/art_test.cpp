/*
 * Checks the software rasteriser and the generated sprites by the pixels they produce. The
 * rasteriser tests draw into small images made on the spot and read back alpha or colour, while
 * the shape and gradient tests evaluate a distance or a colour at a point and need no image. The
 * sprite tests fetch finished images by name through findSprite and hold them against the size
 * table, against the list of names and against each other. A new sprite therefore has to be added
 * to the table here and must look different from the rest.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "content/art/image.h"
#include "content/art/sprites.h"

namespace {

using namespace art;

// Pixels lie row by row, four bytes each, with alpha as the last byte. In an image 16 wide, pixel
// (6, 5) has its alpha at (5 * 16 + 6) * 4 + 3 = 347. There is no bounds check, so callers must
// keep x and y inside the image.
int alphaAt(const Image& img, int x, int y) {
    return img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4 + 3];
}

// Xor then multiply for each value, in the manner of FNV-1a, with unsigned wrap-around. The size
// goes in before the bytes, so two plain images with the same bytes but swapped sides, such as 64
// by 32 and 32 by 64, still hash differently.
std::uint64_t pixelHash(const Image& img) {
    std::uint64_t h = 1469598103934665603ull;
    auto add = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    add(static_cast<std::uint64_t>(img.width));
    add(static_cast<std::uint64_t>(img.height));
    for (std::uint8_t b : img.rgba) {
        add(b);
    }
    return h;
}

// ---- Rasteriser ----------------------------------------------------------------------------

TEST(ArtImage, MakeImageIsTransparentAndRejectsEmptySizes) {
    Image img = makeImage(3, 2);
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    // Asserted before the loop because a loop over an empty buffer would pass without checking a
    // single byte.
    ASSERT_EQ(img.rgba.size(), 3u * 2u * 4u);
    for (std::uint8_t b : img.rgba) {
        EXPECT_EQ(b, 0);
    }
    // One side of zero or less is enough, whichever it is: the result has width 0 and no bytes,
    // even where the other side is valid.
    for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 3}}) {
        Image empty = makeImage(w, h);
        EXPECT_EQ(empty.width, 0);
        EXPECT_TRUE(empty.rgba.empty());
    }
}

TEST(ArtImage, PixelAlignedRectCoversExactlyItsPixels) {
    Image img = makeImage(16, 16);
    Rect r{4, 3, 12, 10};
    fillRect(img, r, 0, Paint::solid(hex(0xff0000)));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The rect is half open: columns 4 to 11 and rows 3 to 9 are covered, 8 * 7 = 56
            // pixels. Comparing with exactly 255 and 0 also shows that an edge on a whole
            // coordinate leaves no soft fringe.
            bool inside = x >= 4 && x < 12 && y >= 3 && y < 10;
            EXPECT_EQ(alphaAt(img, x, y), inside ? 255 : 0) << x << "," << y;
        }
    }
    Color c = pixelAt(img, 6, 5);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
}

TEST(ArtImage, EdgesAreAntiAliased) {
    // A rect edge through the middle of a pixel column half covers it.
    Image img = makeImage(8, 8);
    fillRect(img, {2.5f, 0, 6, 8}, 0, Paint::solid(hex(0xffffff)));
    EXPECT_EQ(alphaAt(img, 1, 4), 0);
    // Half of 255 is 127.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(alphaAt(img, 2, 4), 128, 1);
    EXPECT_EQ(alphaAt(img, 3, 4), 255);

    // A circle has a band of partially covered pixels between full and empty ones.
    Image disc = makeImage(32, 32);
    fillCircle(disc, {15.3f, 16.1f}, 9.7f, Paint::solid(hex(0xffffff)));
    int partial = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            int a = alphaAt(disc, x, y);
            partial += a > 0 && a < 255;
        }
    }
    // The rim is about 2 * pi * 9.7 = 61 pixels long, so far more than 20 pixels are crossed by
    // it, while a hard-edged fill would count 0.
    EXPECT_GT(partial, 20);
    EXPECT_EQ(alphaAt(disc, 15, 16), 255);
    EXPECT_EQ(alphaAt(disc, 0, 0), 0);
}

TEST(ArtImage, CompositingFollowsSourceOver) {
    struct Case {
        const char* what;
        Color under;
        Color over;
        float coverage;
        float alpha; // expected result alpha
    };
    const Case cases[] = {
        {"opaque under stays opaque", hex(0x0000ff), hex(0xff0000, 0.3f), 1, 1},
        {"onto nothing gives the source", {0, 0, 0, 0}, hex(0xff0000, 0.5f), 1, 0.5f},
        {"coverage scales the source", {0, 0, 0, 0}, hex(0xff0000), 0.25f, 0.25f},
        {"half over half", hex(0x00ff00, 0.5f), hex(0xff0000, 0.5f), 1, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image img = makeImage(1, 1);
        // The first blend falls on a transparent pixel, so it simply lays down the lower layer for
        // the second one to cover.
        blendPixel(img, 0, 0, c.under);
        blendPixel(img, 0, 0, c.over, c.coverage);
        Color got = pixelAt(img, 0, 0);
        EXPECT_NEAR(got.a, c.alpha, 1.0f / 255);
        // Straight alpha: the colour is the alpha-weighted mix of both layers.
        float sa = c.over.a * c.coverage;
        // What the upper layer lets through of the lower one. For half over half, sa is 0.5 and
        // keep is 0.5 * (1 - 0.5) = 0.25, which gives alpha 0.75 and red 0.5 / 0.75 = 0.67. The
        // checks below divide by sa + keep, so a case with both layers fully transparent cannot be
        // added to this table.
        float keep = c.under.a * (1 - sa);
        // The tolerance is wider than for alpha because the lower layer has already been rounded
        // to bytes before the second blend, and dividing by an alpha below 1 enlarges that error.
        EXPECT_NEAR(got.r, (c.over.r * sa + c.under.r * keep) / (sa + keep), 1.5f / 255);
        EXPECT_NEAR(got.b, (c.over.b * sa + c.under.b * keep) / (sa + keep), 1.5f / 255);
    }
}

// Over an opaque pixel the result alpha is sa + 1 * (1 - sa) = 1 for any source alpha and
// coverage, so neither translucent paint nor a soft edge may leave a pixel at 254.
TEST(ArtImage, DrawingOverAnOpaqueImageKeepsItOpaque) {
    Image img = makeImage(24, 24);
    fillRect(img, {0, 0, 24, 24}, 0, Paint::solid(hex(0x202020)));
    fillCircle(img, {12, 12}, 7.3f, Paint::solid(hex(0xffffff, 0.4f)));
    drawLine(img, {1, 2}, {22, 19}, 2.5f, Paint::solid(hex(0xff8800, 0.7f)));
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // An assertion rather than an expectation, so a broken blend stops at the first bad
            // pixel instead of reporting up to 576 of them.
            ASSERT_EQ(alphaAt(img, x, y), 255) << x << "," << y;
        }
    }
}

TEST(ArtImage, OutsideTheImageIsIgnored) {
    Image img = makeImage(4, 4);
    blendPixel(img, -1, 0, hex(0xffffff));
    // Column 4 is the first one outside. Without a range check its index, 2 * 4 + 4 = 12, would
    // land on pixel (0, 3), and the scan below would find it coloured.
    blendPixel(img, 4, 2, hex(0xffffff));
    fillCircle(img, {-20, -20}, 5, Paint::solid(hex(0xffffff)));
    for (std::uint8_t b : img.rgba) {
        EXPECT_EQ(b, 0);
    }
    EXPECT_EQ(pixelAt(img, 9, 9).a, 0);
}

// Distances are signed: negative inside a shape and positive outside. The table checks only the
// sign, and the two checks after it pin the magnitude.
TEST(ArtImage, ShapeDistances) {
    struct Case {
        const char* what;
        Shape shape;
        Vec at;
        bool inside;
    };
    // A chevron pointing +x: its notch at the back is outside, its arms inside.
    Shape chevron = polygon({{0, 0}, {4, 0}, {12, 10}, {4, 20}, {0, 20}, {8, 10}});
    // Points sit close to the boundary where the numbers matter. The corner of radius 3 has its
    // centre at (3, 3), and (0.3, 0.3) is 3.82 away from it, hence cut off. A line of width 4
    // reaches 2 to each side and past its end, so 11.9 is inside and 12.1 is not. At y = 10 the
    // chevron's body spans x from 8 to 12, which leaves 3 in the notch and 11 in the tip.
    const Case cases[] = {
        {"rect centre", roundRect({0, 0, 10, 10}, 3), {5, 5}, true},
        {"rounded corner cut off", roundRect({0, 0, 10, 10}, 3), {0.3f, 0.3f}, false},
        {"square corner kept", roundRect({0, 0, 10, 10}, 0), {0.3f, 0.3f}, true},
        {"circle rim", circle({0, 0}, 5), {4.9f, 0}, true},
        {"ring hole", ring({0, 0}, 5, 2), {0, 0}, false},
        {"ring band", ring({0, 0}, 5, 2), {0, 5.5f}, true},
        {"line body", line({0, 0}, {10, 0}, 4), {5, 1.9f}, true},
        {"line round cap", line({0, 0}, {10, 0}, 4), {11.9f, 0}, true},
        {"line beyond cap", line({0, 0}, {10, 0}, 4), {12.1f, 0}, false},
        {"chevron arm", chevron, {3, 3}, true},
        {"chevron notch", chevron, {3, 10}, false},
        {"chevron tip", chevron, {11, 10}, true},
        {"subtracted hole", subtract(circle({0, 0}, 6), circle({0, 0}, 2)), {0, 0}, false},
        {"subtracted rim", subtract(circle({0, 0}, 6), circle({0, 0}, 2)), {4, 0}, true},
        {"union second part", unite(circle({0, 0}, 2), circle({10, 0}, 2)), {10, 1}, true},
        {"intersection outside one",
         intersect(circle({0, 0}, 5), circle({6, 0}, 5)),
         {-3, 0},
         false},
        {"moved", translated(circle({0, 0}, 2), {10, 0}), {11, 0}, true},
        {"rotated bar", rotated(roundRect({0, -1, 10, 1}, 0), {0, 0}, 1.5707963f), {0, 8}, true},
        {"grown", grow(circle({0, 0}, 2), 3), {4.5f, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A point exactly on the boundary has distance 0 and would count as outside, so table
        // points should keep clear of it.
        EXPECT_EQ(c.shape.distance(c.at) < 0, c.inside);
    }
    // From (1, 1) to (4, 5) is 5, less the radius of 2.
    EXPECT_NEAR(circle({1, 1}, 2).distance({4, 5}), 3.0f, 1e-4f);
    EXPECT_NEAR(roundRect({0, 0, 10, 10}, 0).distance({13, 5}), 3.0f, 1e-4f);
}

TEST(ArtImage, GradientsReachTheirEndColours) {
    // Only the position along the axis from start to end counts, so the y values below have no
    // effect. Points before the start or past the end take the end colours: x = -5 is still pure
    // red, and x = 5 is the even mix.
    Paint lin = Paint::linear({0, 0}, hex(0xff0000), {10, 0}, hex(0x0000ff));
    EXPECT_FLOAT_EQ(lin.at({-5, 3}).r, 1.0f);
    EXPECT_FLOAT_EQ(lin.at({20, -3}).b, 1.0f);
    EXPECT_NEAR(lin.at({5, 7}).r, 0.5f, 1e-5f);
    Paint rad = Paint::radial({0, 0}, 4, hex(0xffffff), hex(0x000000, 0));
    EXPECT_FLOAT_EQ(rad.at({0, 0}).a, 1.0f);
    // At distance 9 the point is well past the radius of 4 and keeps the outer colour, here fully
    // transparent.
    EXPECT_FLOAT_EQ(rad.at({0, 9}).a, 0.0f);
}

// ---- Sprites --------------------------------------------------------------------------------

struct Expected {
    const char* name;
    int width, height;
};

// The complete set of sprites with their sizes in pixels. The test below compares the number of
// entries too, so a sprite added to or removed from the generator needs the same change here.
const Expected kExpected[] = {
    {"core", 64, 64},
    {"box_light", 64, 64},
    {"box_heavy", 64, 64},
    {"jet_small", 64, 64},
    {"jet_twin", 64, 64},
    {"jet_strong", 64, 64},
    {"gun_base", 64, 64},
    {"turret_light", 64, 64},
    {"turret_heavy", 64, 64},
    {"turret_spread", 64, 64},
    {"turret_rapid", 64, 64},
    {"armor_light", 64, 64},
    {"armor_medium", 64, 64},
    {"armor_heavy", 64, 64},
    {"shot_light", 16, 16},
    {"shot_heavy", 32, 32},
    {"shot_spin", 32, 32},
    {"shot_rapid", 32, 8},
    {"pickup_0", 52, 52},
    {"pickup_1", 52, 52},
    {"pickup_2", 52, 52},
    {"hole", 256, 256},
    {"debris", 32, 32},
    {"spark", 32, 32},
    {"burst", 128, 128},
    {"floor", 256, 256},
    {"edge", 64, 64},
    {"ui_button", 64, 64},
    {"ui_button_pressed", 64, 64},
    {"ui_button_wide", 384, 64},
    {"ui_button_wide_pressed", 384, 64},
    {"ui_button_gold", 384, 64},
    {"ui_button_gold_pressed", 384, 64},
    {"ui_panel", 64, 64},
    {"ui_round", 64, 64},
    {"arrow_left", 64, 64},
    {"arrow_right", 64, 64},
    {"craft_cell", 64, 64},
    {"craft_cursor", 64, 64},
    {"icon_sound_on", 64, 64},
    {"icon_sound_off", 64, 64},
    {"icon_star", 64, 64},
    {"white", 4, 4},
};

TEST(ArtSprites, EveryNameIsListedAndSized) {
    EXPECT_FLOAT_EQ(pixelsPerUnit(), 64.0f);
    std::set<std::string> listed(spriteNames().begin(), spriteNames().end());
    // A set drops repeats, so equal sizes mean that no name is listed twice. With the count equal
    // to the table's and each table name found in the list, the two hold the same names.
    EXPECT_EQ(listed.size(), spriteNames().size()) << "duplicate names";
    EXPECT_EQ(listed.size(), std::size(kExpected));
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(listed.count(e.name), 1u);
        const Image* img = findSprite(e.name);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->width, e.width);
        EXPECT_EQ(img->height, e.height);
        EXPECT_EQ(img->rgba.size(), static_cast<std::size_t>(e.width * e.height * 4));
    }
}

TEST(ArtSprites, SpritesAreCachedAndUnknownNamesFail) {
    const Image* first = findSprite("core");
    // The same address, not merely equal pixels: the second lookup hands back the image made by
    // the first.
    EXPECT_EQ(findSprite("core"), first);
    // Lookup is exact. A different case, a trailing space or newline, a mere prefix and an index
    // past the last pickup each give null instead of a near match.
    for (const char* bad : {"", "Core", "core ", "turret", "pickup_3", "box_light\n"}) {
        EXPECT_EQ(findSprite(bad), nullptr) << '"' << bad << '"';
    }
}

TEST(ArtSprites, SpritesHaveOpaqueAndTransparentPixels) {
    // These must be opaque in each pixel. The other sprites need at least one fully opaque and one
    // fully clear pixel.
    const std::set<std::string> solidTiles{"white", "floor", "edge"};
    for (const std::string& name : spriteNames()) {
        SCOPED_TRACE(name);
        const Image* img = findSprite(name);
        ASSERT_NE(img, nullptr);
        int opaque = 0, clear = 0;
        // Starts at the first alpha byte and steps a whole pixel at a time. Partly covered pixels
        // add to neither count.
        for (std::size_t i = 3; i < img->rgba.size(); i += 4) {
            opaque += img->rgba[i] == 255;
            clear += img->rgba[i] == 0;
        }
        EXPECT_GT(opaque, 0);
        if (solidTiles.count(name)) {
            EXPECT_EQ(opaque, img->width * img->height);
        } else {
            EXPECT_GT(clear, 0);
        }
    }
}

TEST(ArtSprites, SpritesDifferFromEachOther) {
    std::vector<std::uint64_t> hashes;
    for (const std::string& name : spriteNames()) {
        // Hashes are kept in the order of spriteNames(), which lets the failure message below turn
        // an index back into a name.
        hashes.push_back(pixelHash(*findSprite(name)));
    }
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        for (std::size_t j = i + 1; j < hashes.size(); ++j) {
            EXPECT_NE(hashes[i], hashes[j])
                << spriteNames()[i] << " looks like " << spriteNames()[j];
        }
    }
}

TEST(ArtSprites, TurretsPivotAtTheCentreAndPointRight) {
    for (const char* name : {"turret_light", "turret_heavy", "turret_spread", "turret_rapid"}) {
        SCOPED_TRACE(name);
        const Image& img = *findSprite(name);
        EXPECT_EQ(alphaAt(img, img.width / 2, img.height / 2), 255);
        int left = 0, right = 0;
        for (int y = 0; y < img.height; ++y) {
            // Compares the outer quarters: for a width of 64, columns 0 to 15 against 63 down to
            // 48. A barrel pointing right reaches into the right quarter and tips the count.
            for (int x = 0; x < img.width / 4; ++x) {
                left += alphaAt(img, x, y) > 0;
                right += alphaAt(img, img.width - 1 - x, y) > 0;
            }
        }
        EXPECT_GT(right, left);
    }
}

TEST(ArtSprites, ArrowsMirrorEachOther) {
    const Image& l = *findSprite("arrow_left");
    const Image& r = *findSprite("arrow_right");
    // Equal widths keep the mirrored column in range; at width 64, column 0 is compared with
    // column 63. Only alpha is compared, so the shading may differ between the two.
    ASSERT_EQ(l.width, r.width);
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
            ASSERT_EQ(alphaAt(l, x, y), alphaAt(r, r.width - 1 - x, y)) << x << "," << y;
        }
    }
    // The right arrow's head is on the right.
    EXPECT_GT(alphaAt(r, 48, 32), 0);
    // The mirror check would pass just as well with the two arrows swapped; this pair of points
    // settles which way they face.
    EXPECT_EQ(alphaAt(r, 3, 32), 0);
}

TEST(ArtSprites, FloorGridLinesAreOneUnitApart) {
    const Image& floor = *findSprite("floor");
    // Sums the red byte down a whole column, so a grid line shows as a lower total even if single
    // pixels of the floor vary.
    auto columnLight = [&](int x) {
        int sum = 0;
        for (int y = 0; y < floor.height; ++y) {
            sum += floor.rgba[(static_cast<std::size_t>(y) * floor.width + x) * 4];
        }
        return sum;
    };
    int unit = static_cast<int>(pixelsPerUnit());
    // A whole number of units keeps the samples below inside the row: at width 256 the last line
    // is at 192 and its middle sample at 224.
    ASSERT_EQ(floor.width % unit, 0);
    for (int x = 0; x < floor.width; x += unit) {
        SCOPED_TRACE(x);
        EXPECT_LT(columnLight(x), columnLight(x + unit / 2));
        EXPECT_LT(columnLight(x), columnLight(x + unit / 4));
    }
}

} // namespace
