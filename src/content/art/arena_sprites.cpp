/*
 * Draws the arena's pictures in code: pickups, the hole, debris, the spark and burst effects, and
 * the tiling floor and edge. Each maker starts from a transparent image, paints it back to front
 * and returns it by value. Drawing composites source-over, so the order of the fills is the
 * layering. The makers keep no state and take fixed grain seeds, so a repeated call gives the same
 * picture.
 */
#include "content/art/sprite_brushes.h"
#include "content/art/sprite_makers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace art {

// ---- Pickups --------------------------------------------------------------------------------

namespace {

// Side of the square pickup canvas; the pickups use literal coordinates around its centre (26,
// 26), so changing it means moving them too.
constexpr int kPickup = 52;

void pickupGlow(Image& img, Color c) {
    Vec m{kPickup / 2.0f, kPickup / 2.0f};
    // The radius is half the canvas, so the glow fades to nothing right at the border.
    fill(img, circle(m, 26), Paint::radial(m, 26, withAlpha(c, 0.55f), withAlpha(c, 0)));
}

void sparkle(Image& img, Vec c, float r) {
    fill(img,
         polygon({{c.x, c.y - r}, {c.x + r * 0.25f, c.y}, {c.x, c.y + r}, {c.x - r * 0.25f, c.y}}),
         solid(kWhite));
    fill(img,
         polygon({{c.x - r, c.y}, {c.x, c.y - r * 0.25f}, {c.x + r, c.y}, {c.x, c.y + r * 0.25f}}),
         solid(kWhite));
}

} // namespace

Image makePickupCrate() {
    Image img = makeImage(kPickup, kPickup);
    Color gold = hex(0xffc52e);
    pickupGlow(img, gold);
    Rect r{12, 12, 40, 40};
    inked(img, roundRect(r, 6), litFrom(r, gold, 0.55f, 0.35f));
    Rect f = inset(r, 4);
    fill(img, roundRect(f, 3), litFrom(f, gold, 0.1f, 0.1f));
    // Joined into one shape first, because inking the bars separately would draw the second one's
    // outline across the first.
    Shape plus = unite(roundRect({23, 17, 29, 35}, 1.5f), roundRect({17, 23, 35, 29}, 1.5f));
    inked(img, plus, solid(kWhite), 1.6f);
    sparkle(img, {15, 15}, 5);
    return img;
}

Image makePickupGem() {
    Image img = makeImage(kPickup, kPickup);
    Color cyan = hex(0x35e0f2);
    pickupGlow(img, cyan);
    Vec tl{16, 15}, tr{36, 15}, r{43, 23}, b{26, 42}, l{9, 23};
    Vec itl{20, 23}, itr{32, 23};
    // The whole outline goes down in cyan first: neighbouring facets each cover only part of a
    // pixel on their shared edge, and this base shows through there.
    inked(img, polygon({tl, tr, r, b, l}), solid(cyan));
    fill(img, polygon({tl, tr, itr, itl}), solid(lighten(cyan, 0.55f)));
    fill(img, polygon({l, tl, itl}), solid(lighten(cyan, 0.3f)));
    fill(img, polygon({tr, r, itr}), solid(darken(cyan, 0.05f)));
    fill(img, polygon({l, itl, b}), solid(darken(cyan, 0.1f)));
    fill(img, polygon({itl, itr, b}), solid(lighten(cyan, 0.15f)));
    fill(img, polygon({itr, r, b}), solid(darken(cyan, 0.35f)));
    sparkle(img, {17, 16}, 5);
    return img;
}

Image makePickupOrb() {
    Image img = makeImage(kPickup, kPickup);
    Color pink = hex(0xff4fb4);
    pickupGlow(img, pink);
    Vec c{26, 26};
    inked(img, circle(c, 15),
          Paint::radial(c - Vec{5, 5}, 22, lighten(pink, 0.45f), darken(pink, 0.35f)));
    std::vector<Vec> star;
    for (int k = 0; k < 10; ++k) {
        // Ten vertices 36 degrees apart, starting straight up, alternate between radius 9 and 4.
        // The tips reach 9 up but only 9 * cos 36 = 7.3 down, so the 0.8 shift centres the star's
        // height on the orb.
        float a = -kPi / 2 + static_cast<float>(k) * kPi / 5;
        star.push_back(c + rotate({k % 2 == 0 ? 9.0f : 4.0f, 0}, a) + Vec{0, 0.8f});
    }
    inked(img, polygon(star), solid(kWhite), 1.4f);
    fill(img, circle({20, 19}, 3), solid(withAlpha(kWhite, 0.6f)));
    return img;
}

// ---- Arena ------------------------------------------------------------------------------------

Image makeHole() {
    const int size = 256;
    Image img = makeImage(size, size);
    Vec c{128, 128};
    const float radius = 116;
    Color violet = hex(0x8a4dff);
    // Soft violet halo so the pit separates from the dark floor.
    fill(img, circle(c, 128), Paint{[=](Vec p) {
             float d = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y));
             // t runs from 0 at the pit's rim to 1 at the image border: at d = 122 it is 0.5 and
             // alpha is 0.125. Inside the rim alpha stays 0.5, which the pit painted next covers.
             float t = std::clamp((d - radius) / (128 - radius), 0.0f, 1.0f);
             return withAlpha(violet, 0.5f * (1 - t) * (1 - t));
         }});
    // Three spiral arms winding into a black centre.
    fill(img, circle(c, radius), Paint{[=](Vec p) {
             float dx = p.x - c.x, dy = p.y - c.y;
             float t = std::sqrt(dx * dx + dy * dy) / radius;
             // Tripling the angle makes three arms and hides atan2's jump: 2 pi becomes 6 pi,
             // whole turns for the cosine. The log term twists the arms with distance, and 0.06
             // keeps it finite down to t = 0.
             float phase = std::atan2(dy, dx) * 3 + 9 * std::log(t + 0.06f);
             float arm = std::pow(0.5f + 0.5f * std::cos(phase), 2.5f);
             Color deep = mix(hex(0x05030a), hex(0x2b1650), std::pow(t, 1.3f));
             return mix(deep, lighten(violet, 0.15f),
                        arm * std::clamp(t * 1.3f - 0.1f, 0.0f, 0.85f));
         }});
    fill(img, ring(c, radius - 1, 5), solid(withAlpha(hex(0xc9a6ff), 0.9f)));
    fill(img, ring(c, radius + 2.5f, 2), solid(withAlpha(kInk, 0.7f)));
    return img;
}

Image makeDebris() {
    Image img = makeImage(32, 32);
    Color grey = hex(0xc9cfd8);
    // A jagged, torn-off splinter with a lit and a shaded facet.
    std::vector<Vec> outline{{3, 21},  {11, 6},  {16, 11}, {27, 3},
                             {24, 15}, {29, 26}, {18, 23}, {12, 28}};
    Shape shard = polygon(outline);
    inked(img, shard, solid(grey), 1.6f);
    // The facet polygons overshoot the splinter; intersecting with it trims them so that they
    // leave the ink outline alone.
    fill(img, intersect(polygon({{0, 0}, {32, 0}, {32, 9}, {0, 27}}), shard),
         solid(lighten(grey, 0.5f)));
    fill(img, intersect(polygon({{32, 16}, {32, 32}, {14, 32}}), shard), solid(darken(grey, 0.3f)));
    return img;
}

Image makeSpark() {
    Image img = makeImage(32, 32);
    Vec c{16, 16};
    fill(img, circle(c, 16), Paint{[=](Vec p) {
             float dx = p.x - c.x, dy = p.y - c.y;
             // Solid for the inner 2 px, then a smooth falloff to the edge.
             float t = std::clamp((16 - std::sqrt(dx * dx + dy * dy)) / 14, 0.0f, 1.0f);
             // Smoothstep: 9 px from the centre t and alpha are both 0.5, and the slope is zero at
             // both ends.
             return withAlpha(kWhite, t * t * (3 - 2 * t));
         }});
    return img;
}

Image makeBurst() {
    Image img = makeImage(128, 128);
    Vec c{64, 64};
    fill(img, circle(c, 62), Paint::radial(c, 62, withAlpha(kWhite, 0.35f), withAlpha(kWhite, 0)));
    fill(img, ring(c, 44, 12), solid(withAlpha(kWhite, 0.3f)));
    fill(img, ring(c, 44, 5), solid(kWhite));
    for (int k = 0; k < 8; ++k) {
        float a = static_cast<float>(k) * kPi / 4 + kPi / 8;
        // Long and short spikes alternate; 63 keeps the tips inside the 64 px half-width.
        float outer = k % 2 == 0 ? 63.0f : 54.0f;
        fill(img,
             polygon({c + rotate({18, 0}, a), c + rotate({36, -3.5f}, a), c + rotate({outer, 0}, a),
                      c + rotate({36, 3.5f}, a)}),
             solid(kWhite));
    }
    return img;
}

Image makeFloor() {
    const int size = 4 * kCell;
    Image img = makeImage(size, size);
    Color base = hex(0x262c3d);
    fill(img, roundRect({0, 0, static_cast<float>(size), static_cast<float>(size)}, 0),
         solid(base));
    // Each cell a faintly different panel, lit along its top-left edges.
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            float x = static_cast<float>(i * kCell), y = static_cast<float>(j * kCell);
            float tone = grain(i, j, 7) * 0.05f;
            fill(img, roundRect({x + 1, y + 1, x + kCell - 1, y + kCell - 1}, 0),
                 solid(withAlpha(kWhite, tone)));
            fill(img, roundRect({x + 1, y + 1, x + kCell - 1, y + 2}, 0),
                 solid(withAlpha(kWhite, 0.06f)));
            fill(img, roundRect({x + 1, y + 1, x + 2, y + kCell - 1}, 0),
                 solid(withAlpha(kWhite, 0.06f)));
        }
    }
    // Grid lines centred on every unit, wrapping across the tile's edges.
    Color lineColor = hex(0x181c28);
    for (int k = 0; k < 4; ++k) {
        float at = static_cast<float>(k * kCell);
        // The line at 0 lies half outside, from -1 to 1; its wrapped copy starts at 255, so
        // neighbouring tiles join in a full 2 px line. Copies may overlap, as the colour is
        // opaque.
        fillWrapped(img, roundRect({at - 1, -2, at + 1, size + 2.0f}, 0), lineColor);
        fillWrapped(img, roundRect({-2, at - 1, size + 2.0f, at + 1}, 0), lineColor);
    }
    // Small markers where the lines cross.
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            Vec c{static_cast<float>(i * kCell), static_cast<float>(j * kCell)};
            Shape mark = unite(roundRect({c.x - 5, c.y - 1, c.x + 5, c.y + 1}, 0),
                               roundRect({c.x - 1, c.y - 5, c.x + 1, c.y + 5}, 0));
            fillWrapped(img, mark, hex(0x3a4258));
        }
    }
    addGrain(img, 0.015f, 3);
    return img;
}

Image makeEdge() {
    Image img = makeImage(kCell, kCell);
    // Diagonal stripes with a period of half the tile, so the tile repeats both ways.
    const float stripe = 16;
    Color dark = hex(0x23262f);
    fill(img, roundRect({0, 0, kCell, kCell}, 0), Paint{[=](Vec p) {
             float s = (p.x + p.y) / stripe;
             float k = std::floor(s);
             float frac = s - k;
             // Distance in pixels to the nearest stripe boundary; the square root is there because
             // x + y grows by 1.41 for each pixel moved straight across the stripes.
             float d = std::min(frac, 1 - frac) * stripe / std::sqrt(2.0f);
             bool yellow = static_cast<long>(k) % 2 == 0;
             // Both colours reach 0.5 on a boundary, so the blend is continuous: the centre of
             // pixel (15, 0) gives s = 1, d = 0 and w = 0.5.
             float w = std::clamp(yellow ? 0.5f + d : 0.5f - d, 0.0f, 1.0f);
             return mix(dark, kHazard, w);
         }});
    addGrain(img, 0.02f, 11);
    return img;
}

} // namespace art
