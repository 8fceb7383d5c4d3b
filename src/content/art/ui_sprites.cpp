#include "content/art/sprite_brushes.h"
#include "content/art/sprite_makers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace art {

// ---- UI ---------------------------------------------------------------------------------------
// Buttons and panels keep everything that is not flat inside an 8 px border, for 9-slicing.

// A push button's face, w x h pixels: a dark frame, the face with a lip under it and a
// catch-light along its top; pressed, the face sits lower and darker. Wide buttons get a
// picture of their own so that stretching keeps the corners round.
Image makeButton(bool pressed, Color colour, int w, int h) {
    Image img = makeImage(w, h);
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    fill(img, roundRect({1, 1, fw - 1, fh - 1}, 8), solid(hex(0x1b2233)));
    if (!pressed) {
        fill(img, roundRect({3, 3, fw - 3, fh - 3}, 6), solid(darken(colour, 0.4f)));
        fill(img, roundRect({3, 3, fw - 3, fh - 7}, 6), solid(colour));
        fill(img, roundRect({6, 4.5f, fw - 6, 7}, 1.2f), solid(withAlpha(kWhite, 0.4f)));
    } else {
        Color face = darken(colour, 0.18f);
        fill(img, roundRect({3, 3, fw - 3, fh - 3}, 6), solid(darken(face, 0.35f)));
        fill(img, roundRect({3, 6, fw - 3, fh - 3}, 6), solid(face));
    }
    return img;
}

Image makePanel() {
    Image img = makeImage(kCell, kCell);
    // Translucent fill inside an opaque frame.
    fill(img, roundRect({1, 1, 63, 63}, 8), solid(hex(0x121624, 0.82f)));
    strokeRect(img, {2, 2, 62, 62}, 7, 2, solid(hex(0x3b4668)));
    return img;
}

Image makeRound() {
    Image img = makeImage(kCell, kCell);
    fill(img, circle(kMid, 31), solid(withAlpha(kInk, 0.6f)));
    fill(img, circle(kMid, 29.5f), solid(hex(0x1a2030, 0.5f)));
    fill(img, ring(kMid, 27, 4), vertical(4, kWhite, 60, hex(0xc5d0e0)));
    return img;
}

Image makeArrowRight() {
    Image img = makeImage(kCell, kCell);
    Shape arrow =
        grow(unite(roundRect({13, 26, 38, 38}, 0), polygon({{34, 14}, {52, 32}, {34, 50}})), 1.5f);
    inked(img, arrow, vertical(14, kWhite, 50, hex(0xd3dcea)), 3);
    return img;
}

// One cell of the workshop's placement grid: a faint inset tile with a darker rim, so the
// grid reads as a field of slots on the floor.
Image makeCraftCell() {
    Image img = makeImage(kCell, kCell);
    fill(img, roundRect({1, 1, 63, 63}, 6), solid(hex(0x35435f)));
    fill(img, roundRect({3, 3, 61, 61}, 5), solid(hex(0x1a2030)));
    fill(img, roundRect({3, 3, 61, 61}, 5), solid(hex(0x2a3350, 0.5f)));
    fill(img, roundRect({5, 4, 59, 6}, 1), solid(withAlpha(kWhite, 0.08f)));
    fill(img, circle(kMid, 2.5f), solid(hex(0x4a5a80)));
    return img;
}

// The workshop's marker: four bright corner brackets around a cell.
Image makeCraftCursor() {
    Image img = makeImage(kCell, kCell);
    const Color glow = hex(0xffd45a);
    for (int corner = 0; corner < 4; ++corner) {
        const float x = corner % 2 == 0 ? 3.0f : 61.0f;
        const float y = corner / 2 == 0 ? 3.0f : 61.0f;
        const float dx = corner % 2 == 0 ? 16.0f : -16.0f;
        const float dy = corner / 2 == 0 ? 16.0f : -16.0f;
        Shape bracket = unite(line({x, y}, {x + dx, y}, 5), line({x, y}, {x, y + dy}, 5));
        fill(img, grow(bracket, 1.5f), solid(withAlpha(kInk, 0.8f)));
        fill(img, bracket, solid(glow));
    }
    return img;
}

// A loudspeaker facing right: with two sound waves, or struck out with a cross.
Image makeSpeaker(bool sounding) {
    Image img = makeImage(kCell, kCell);
    Shape s = polygon({{10, 25}, {20, 25}, {32, 13}, {32, 51}, {20, 39}, {10, 39}});
    if (sounding) {
        const Shape wedge = polygon({{34, 32}, {64, 2}, {64, 62}});
        s = unite(s, intersect(ring({33, 32}, 10, 4), wedge));
        s = unite(s, intersect(ring({33, 32}, 19, 4), wedge));
    } else {
        s = unite(s, line({40, 24}, {54, 40}, 4.5f));
        s = unite(s, line({54, 24}, {40, 40}, 4.5f));
    }
    inked(img, s, vertical(12, kWhite, 52, hex(0xd3dcea)), 3);
    return img;
}

// A five-pointed star, for rating the game.
Image makeStar() {
    Image img = makeImage(kCell, kCell);
    std::vector<Vec> points;
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        const float r = i % 2 == 0 ? 25.0f : 10.5f;
        points.push_back({32 + r * std::cos(a), 34 + r * std::sin(a)});
    }
    inked(img, polygon(points), vertical(9, hex(0xffe28a), 56, kButtonGold), 3);
    return img;
}

Image makeWhite() {
    Image img = makeImage(4, 4);
    std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{255});
    return img;
}

} // namespace art
