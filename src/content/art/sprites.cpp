/*
 * Turns sprite names into images painted by code. A table pairs names with painter functions;
 * findSprite scans it, runs the matching painter on the first request and keeps the image, so
 * later requests return the same pointer. Painters typically start from a transparent canvas and
 * stack filled shapes, so the order of the fill calls is the layering and a later shape hides what
 * lies under it. Small helpers supply the shared look: an ink outline, light from the top-left,
 * bevels, rivets and barrels.
 */
#include "content/art/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

namespace art {

namespace {

// Many painters use literal coordinates made for a 64 px cell, such as kBlock's 63 or kMid's 32,
// so changing this value alone would enlarge the canvas but not the drawing.
constexpr int kCell = 64; // pixels of one world unit
constexpr float kPi = 3.14159265f;

// Palette. Outlines are one dark ink so parts separate from each other and from the floor.
const Color kInk = hex(0x161a26);
const Color kWhite{1, 1, 1, 1};
const Color kSteel = hex(0x8595ad);
const Color kGunmetal = hex(0x4f5a6e);
const Color kWood = hex(0xe0a458);
const Color kOlive = hex(0x7f9a45);
const Color kHazard = hex(0xf6bd2f);
const Color kFlame = hex(0xff8a2a);
const Color kCoreAccent = hex(0x22c4ff);
const Color kButton = hex(0x3d9bff);
const Color kButtonGold = hex(0xf2a91f); // the one button a screen wants pressed first

Paint solid(Color c) {
    return Paint::solid(c);
}

// Light from the top-left: bright at the rectangle's top-left corner, dark at its bottom-right.
Paint litFrom(Rect r, Color base, float light, float shade) {
    // The gradient runs along the rectangle's diagonal and clamps beyond both ends. In a square
    // the other two corners sit exactly halfway between the two colours; in an oblong one they do
    // not.
    return Paint::linear({r.x0, r.y0}, lighten(base, light), {r.x1, r.y1}, darken(base, shade));
}

// Both end points share x = 0, so only the height matters. y0 and y1 are image coordinates, not
// offsets from the top of the filled shape.
Paint vertical(float y0, Color top, float y1, Color bottom) {
    return Paint::linear({0, y0}, top, {0, y1}, bottom);
}

// Fills `s` with a ring of ink `ink` pixels wide around it.
void inked(Image& img, const Shape& s, const Paint& p, float ink = 2.0f) {
    // The ink is laid down as a full silhouette and the shape is painted over it. Paint with alpha
    // below 1 would therefore let ink show through the middle, not just at the rim.
    fill(img, grow(s, ink), solid(kInk));
    fill(img, s, p);
}

// A square block face: ink outline, a bevelled rim lit from the top-left, a flat inner face.
// Returns the inner face's rectangle.
Rect bevelBlock(Image& img, Rect r, float radius, Color base, float rim) {
    // Each layer covers the centre of the one before and leaves its edge showing. For kBlock with
    // rim 6, the ink starts at 1, the lit rim at 3.5 and the face at 9.5, so the returned face
    // spans 9.5 to 54.5.
    fill(img, roundRect(r, radius), solid(kInk));
    Rect outer = inset(r, 2.5f);
    fill(img, roundRect(outer, radius - 2), litFrom(outer, base, 0.55f, 0.5f));
    Rect face = inset(outer, rim);
    // The inner corner tightens as the rim widens, with a floor that keeps it positive: radius 4
    // and rim 9 would give 4 - 2 - 5.4 = -3.4, so 1.5 is used.
    fill(img, roundRect(face, std::max(radius - 2 - rim * 0.6f, 1.5f)),
         litFrom(face, base, 0.06f, 0.14f));
    // A thin catch-light along the face's top edge.
    fill(img, roundRect({face.x0 + 2, face.y0 + 1, face.x1 - 2, face.y0 + 2}, 0.5f),
         solid(withAlpha(kWhite, 0.25f)));
    return face;
}

// A round rivet or stud with its shadow falling bottom-right.
void rivet(Image& img, Vec c, float r, Color base) {
    fill(img, circle(c + Vec{0.8f, 0.9f}, r + 0.4f), solid(withAlpha(kInk, 0.55f)));
    // The highlight sits up and left of the centre. The far rim is then about r + 0.57r = 1.57r
    // from it, just short of the 1.6r gradient radius, so the lower right comes out nearly fully
    // dark.
    fill(img, circle(c, r),
         Paint::radial(c - Vec{r * 0.4f, r * 0.4f}, r * 1.6f, lighten(base, 0.7f),
                       darken(base, 0.3f)));
}

// A chevron pointing +x: arms of half-height `h`, `depth` from back to tip, `thick` wide.
Shape chevron(Vec c, float h, float depth, float thick) {
    // `thick` is measured along x and added in front of the tip, so the figure reaches further
    // right than c suggests. With c.x = 32, depth 9 and thick 4.5 it spans 27.5 to 41.
    float back = c.x - depth * 0.5f, tip = c.x + depth * 0.5f;
    return polygon({{back, c.y - h},
                    {back + thick, c.y - h},
                    {tip + thick, c.y},
                    {back + thick, c.y + h},
                    {back, c.y + h},
                    {tip, c.y}});
}

// A rectangle from `a` to `b` of the given width (square ends).
Shape bar(Vec a, Vec b, float width) {
    Vec d = b - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    // n is perpendicular to the bar and half its width long. The lower limit on the length avoids
    // dividing by zero when a equals b; d is then zero as well, and the polygon collapses to a
    // point.
    Vec n = Vec{-d.y, d.x} * (width * 0.5f / std::max(len, 1e-3f));
    return polygon({a + n, b + n, b - n, a - n});
}

// A gun barrel from `a` to `b`: ink outline, metal shaded across its width, and when `muzzle` is
// above zero a wider muzzle band that long at the tip.
void barrel(Image& img, Vec a, Vec b, float width, float muzzle) {
    Vec d = b - a;
    float len = std::max(std::sqrt(d.x * d.x + d.y * d.y), 1e-3f);
    // For a barrel towards +x, n is (0, 1) and points down the picture, so a - n * halfWidth is
    // the upper side. The light is tied to the barrel's direction and turns with it.
    Vec n = Vec{-d.y, d.x} * (1.0f / len);
    Vec u = d * (1.0f / len);
    // Each part passes its own half width so that the gradient spans it exactly. The band is 2.5
    // px wider than the body, hence the extra 1.25 in its call.
    auto metal = [&](float halfWidth, float light, float shade) {
        return Paint::linear(a - n * halfWidth, lighten(kSteel, light), a + n * halfWidth,
                             darken(kSteel, shade));
    };
    Shape body = bar(a, b, width);
    Shape band = bar(b - u * muzzle, b, width + 2.5f);
    // Body and band are joined before inking. Inking them one after the other would draw the
    // band's outline across the finished body.
    fill(img, grow(muzzle > 0 ? unite(body, band) : body, 2), solid(kInk));
    fill(img, body, metal(width * 0.5f, 0.6f, 0.35f));
    if (muzzle > 0) {
        fill(img, band, metal(width * 0.5f + 1.25f, 0.4f, 0.5f));
    }
    // Bore at the muzzle.
    fill(img, bar(b - u * 1.5f, b, std::max(width * 0.45f, 1.5f)), solid(darken(kInk, 0.2f)));
}

// A round turret hub in its kind's colour, with a cap on top.
void hub(Image& img, Vec c, float r, Color base) {
    inked(img, circle(c, r),
          Paint::radial(c - Vec{r * 0.45f, r * 0.45f}, r * 1.7f, lighten(base, 0.45f),
                        darken(base, 0.35f)));
    // The groove and cap scale with the hub, but the groove's width stays 1.6 px. For r = 12 the
    // groove runs at 6.6 px from the centre and the cap ends at 3.6 px.
    fill(img, ring(c, r * 0.55f, 1.6f), solid(withAlpha(darken(base, 0.55f), 0.8f)));
    fill(img, circle(c, r * 0.3f),
         Paint::radial(c - Vec{1, 1}, r * 0.4f, lighten(base, 0.7f), base));
}

// Integer hash to [0, 1): per-pixel grain for floors and metal.
float grain(int x, int y, unsigned seed) {
    // Unsigned arithmetic wraps on overflow by definition, which the multiplications rely on. The
    // result depends on nothing but x, y and seed, so a sprite gets the same grain on each run.
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the low 16 bits, so the largest result is 65535 / 65536 and 1 is not reached.
    return static_cast<float>(h & 0xffffu) / 65536.0f;
}

// Shifts every pixel's colour by up to +-amount of grain, leaving alpha alone.
void addGrain(Image& img, float amount, unsigned seed) {
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
            // One offset serves all three colour channels, so brightness changes rather than hue.
            // An amount of 0.015 gives at most 0.5 * 2 * 0.015 * 255, about 3.8 levels either way.
            float g = (grain(x, y, seed) - 0.5f) * 2 * amount * 255;
            for (int i = 0; i < 3; ++i) {
                // The clamp must come before the cast: a channel at 2 shifted by -4 would
                // otherwise wrap to 254. The bounds are long because std::lround returns long and
                // std::clamp needs one type.
                p[i] = static_cast<std::uint8_t>(std::clamp(std::lround(p[i] + g), 0L, 255L));
            }
        }
    }
}

// Draws `s` and its copies one image-width/height away, so shapes crossing an edge wrap.
void fillWrapped(Image& img, const Shape& s, Color c) {
    // The middle pass is the shape itself and the other eight are its neighbours. In a 256 px
    // image a line covering x from -1 to 1 also gets a copy from 255 to 257, which fills the last
    // column. A translucent colour would darken wherever copies overlap, so callers pass opaque
    // ones.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            fill(img,
                 translated(
                     s, {static_cast<float>(dx * img.width), static_cast<float>(dy * img.height)}),
                 solid(c));
        }
    }
}

// Copies pixels from the far end of each row, so any sideways lighting is flipped too. That suits
// the arrow, which is shaded only from top to bottom.
Image mirroredX(const Image& src) {
    Image out = makeImage(src.width, src.height);
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            for (int i = 0; i < 4; ++i) {
                out.rgba[(static_cast<std::size_t>(y) * src.width + x) * 4 + i] =
                    src.rgba[(static_cast<std::size_t>(y) * src.width + (src.width - 1 - x)) * 4 +
                             i];
            }
        }
    }
    return out;
}

// Leaves one pixel free on each side of the cell and is centred on kMid, so figures placed
// symmetrically around kMid also sit centred in the block.
const Rect kBlock{1, 1, 63, 63};
const Vec kMid{32, 32};

// ---- Blocks ----------------------------------------------------------------------------------

Image makeCore() {
    Image img = makeImage(kCell, kCell);
    bevelBlock(img, kBlock, 9, hex(0xd3d9e3), 6);
    for (Vec c : {Vec{13, 13}, Vec{51, 13}, Vec{13, 51}, Vec{51, 51}}) {
        rivet(img, c, 2.4f, hex(0xc0c7d2));
    }
    // Socket, glowing accent ring, white emblem pointing forward.
    fill(img, circle(kMid, 18), solid(kInk));
    fill(img, circle(kMid, 16),
         Paint::radial(kMid - Vec{5, 5}, 22, lighten(kCoreAccent, 0.35f),
                       darken(kCoreAccent, 0.35f)));
    // Covers the middle of the accent disc, so what stays visible is a ring from 10.5 to 16 px.
    // The white disc that follows leaves 1.5 px of this ink as a border.
    fill(img, circle(kMid, 10.5f), solid(kInk));
    fill(img, circle(kMid, 9), Paint::radial(kMid, 9, kWhite, hex(0xdff6ff)));
    // Forward notch so the core's facing reads at a glance.
    inked(img, polygon({{45, 26}, {54, 32}, {45, 38}}), solid(kWhite), 1.8f);
    fill(img, circle(kMid, 3.5f), solid(kCoreAccent));
    return img;
}

Image makeBoxLight() {
    Image img = makeImage(kCell, kCell);
    fill(img, roundRect(kBlock, 6), solid(kInk));
    Rect frame = inset(kBlock, 2.5f);
    fill(img, roundRect(frame, 4), litFrom(frame, kWood, 0.3f, 0.3f));
    // The frame spans 3.5 to 60.5, so the panel spans 10.5 to 53.5. The seams cut its 43 px into
    // three planks, at about y = 24.8 and 39.2.
    Rect panel = inset(frame, 7);
    fill(img, roundRect(panel, 1.5f), solid(darken(kWood, 0.22f)));
    // Plank seams and the recess shadow along the top-left.
    for (float y :
         {panel.y0 + (panel.y1 - panel.y0) / 3, panel.y0 + 2 * (panel.y1 - panel.y0) / 3}) {
        fill(img, roundRect({panel.x0, y - 0.8f, panel.x1, y + 0.8f}, 0),
             solid(darken(kWood, 0.5f)));
    }
    // A sunken panel is dark along its top and left, the reverse of a raised one under the same
    // light. The two translucent strips overlap in a 2 px corner, which is darker still.
    fill(img, roundRect({panel.x0, panel.y0, panel.x1, panel.y0 + 2}, 0),
         solid(withAlpha(darken(kWood, 0.6f), 0.7f)));
    fill(img, roundRect({panel.x0, panel.y0, panel.x0 + 2, panel.y1}, 0),
         solid(withAlpha(darken(kWood, 0.6f), 0.7f)));
    // Diagonal brace.
    Shape brace =
        intersect(bar({panel.x0, panel.y1}, {panel.x1, panel.y0}, 8), roundRect(panel, 0));
    // The brace was cut to the panel before this step, but its ink is grown afterwards and so
    // spills up to 1.5 px onto the frame, which makes the brace look laid on top.
    fill(img, grow(brace, 1.5f), solid(kInk));
    fill(img, brace, litFrom(panel, kWood, 0.25f, 0.2f));
    // Nails at the frame's corners.
    for (Vec c : {Vec{7, 7}, Vec{57, 7}, Vec{7, 57}, Vec{57, 57}}) {
        rivet(img, c, 1.7f, hex(0x8a8f99));
    }
    return img;
}

Image makeBoxHeavy() {
    Image img = makeImage(kCell, kCell);
    Rect face = bevelBlock(img, kBlock, 6, kSteel, 4);
    // Raised centre plate.
    Rect plate = inset(face, 9);
    // Two shifted copies go down first, a dark one to the lower right and a light one to the upper
    // left. The plate then hides all but their thin edges, which read as a raised border.
    fill(img, translated(roundRect(plate, 3), {1.2f, 1.2f}), solid(darken(kSteel, 0.45f)));
    fill(img, translated(roundRect(plate, 3), {-1, -1}), solid(lighten(kSteel, 0.45f)));
    fill(img, roundRect(plate, 3), litFrom(plate, kSteel, 0.12f, 0.1f));
    fill(img, line({plate.x0 + 4, plate.y0 + 4}, {plate.x1 - 4, plate.y1 - 4}, 1.5f),
         solid(withAlpha(darken(kSteel, 0.4f), 0.6f)));
    fill(img, line({plate.x1 - 4, plate.y0 + 4}, {plate.x0 + 4, plate.y1 - 4}, 1.5f),
         solid(withAlpha(darken(kSteel, 0.4f), 0.6f)));
    // One set of coordinates serves both axes because the face is a square on the cell's diagonal.
    // The face spans 7.5 to 56.5, so the rivets land on 11, 32 and 53, and the centre position is
    // left out.
    float a = face.x0 + 3.5f, b = face.x1 - 3.5f, m = (a + b) * 0.5f;
    for (Vec c :
         {Vec{a, a}, Vec{m, a}, Vec{b, a}, Vec{a, m}, Vec{b, m}, Vec{a, b}, Vec{m, b}, Vec{b, b}}) {
        rivet(img, c, 2.2f, kSteel);
    }
    return img;
}

// Armour plates grow thicker rims and more chevrons and studs with their class.
Image makeArmor(int level) {
    Image img = makeImage(kCell, kCell);
    // `level` indexes this array, so it must be 0, 1 or 2; the sprite table passes just these
    // values.
    const float rims[] = {3, 6, 9};
    Color base = darken(kOlive, 0.12f * static_cast<float>(level));
    Rect face = bevelBlock(img, kBlock, 4, base, rims[level]);
    // Diagonal plating lines on the face.
    Shape faceShape = roundRect(face, 1);
    // Five parallel lines from bottom-left to top-right, each shifted 12 px sideways. The outer
    // ones run well past the face, so each is cut to the face's shape.
    for (int i = -2; i <= 2; ++i) {
        float o = static_cast<float>(i) * 12;
        fill(img, intersect(line({face.x0 + o, face.y1}, {face.x1 + o, face.y0}, 1.2f), faceShape),
             solid(withAlpha(darken(base, 0.4f), 0.35f)));
    }
    int chevrons = level + 1;
    float depth = 9, spacing = 8.5f;
    float span = spacing * static_cast<float>(chevrons - 1);
    for (int i = 0; i < chevrons; ++i) {
        // Centres the row on the cell. The extra -2 roughly offsets half of the 4.5 px thickness
        // that chevron() adds in front of the tip. At level 2 the span is 17 and the centres fall
        // on 21.5, 30 and 38.5.
        Vec c{kMid.x - span * 0.5f + spacing * static_cast<float>(i) - 2, kMid.y};
        inked(img, chevron(c, 9.5f - static_cast<float>(level), depth, 4.5f),
              vertical(kMid.y - 10, lighten(kHazard, 0.35f), kMid.y + 10, darken(kHazard, 0.15f)),
              1.6f);
    }
    if (level >= 1) {
        // Half a rim outside the face is the middle of the bevelled rim. At level 1 the face
        // starts at 9.5 and the rim is 6, so the studs sit at 6.5.
        float a = face.x0 - rims[level] * 0.5f, b = face.x1 + rims[level] * 0.5f;
        for (Vec c : {Vec{a, a}, Vec{b, a}, Vec{a, b}, Vec{b, b}}) {
            rivet(img, c, 1.6f + 0.5f * static_cast<float>(level), lighten(base, 0.2f));
        }
    }
    if (level >= 2) {
        // Adds a stud halfway along each side, so the heaviest plate has eight with those in the
        // corners.
        float a = face.x0 - rims[level] * 0.5f, b = face.x1 + rims[level] * 0.5f;
        for (Vec c : {Vec{kMid.x, a}, Vec{kMid.x, b}, Vec{a, kMid.y}, Vec{b, kMid.y}}) {
            rivet(img, c, 2.2f, lighten(base, 0.2f));
        }
    }
    return img;
}

// A thruster bell opening to -x: mouth at x0 with half-height `mouth`, throat at x1.
void nozzle(Image& img, float cy, float x0, float x1, float mouth, float throat) {
    // x1 must be greater than x0, since the glow's slope below divides by their difference. The
    // outline closes as a trapezoid whose wide side is the mouth.
    Shape bell =
        polygon({{x0, cy - mouth}, {x1, cy - throat}, {x1, cy + throat}, {x0, cy + mouth}});
    inked(img, grow(bell, 0.5f),
          Paint::linear({0, cy - mouth}, lighten(kGunmetal, 0.5f), {0, cy + mouth},
                        darken(kGunmetal, 0.45f)));
    // Throat collar.
    inked(img, roundRect({x1 - 3, cy - throat - 2, x1 + 2, cy + throat + 2}, 1.5f),
          Paint::linear({0, cy - throat}, lighten(kSteel, 0.4f), {0, cy + throat},
                        darken(kSteel, 0.4f)),
          1.5f);
    // Hot glow inside the mouth.
    float w = std::max(3.0f, (x1 - x0) * 0.28f);
    // The glow narrows at the bell's own slope, so it stays about 2.5 px inside the walls. For x0
    // = 4, x1 = 24, mouth 11 and throat 6.5, w is 5.6 and the half-height falls from 8.5 to about
    // 7.2.
    Shape glow = polygon({{x0 + 1, cy - mouth + 2.5f},
                          {x0 + w, cy - mouth + 2.5f + (mouth - throat) * w / (x1 - x0)},
                          {x0 + w, cy + mouth - 2.5f - (mouth - throat) * w / (x1 - x0)},
                          {x0 + 1, cy + mouth - 2.5f}});
    fill(img, glow, Paint::linear({x0, 0}, hex(0xfff1a8), {x0 + w, 0}, withAlpha(kFlame, 0.9f)));
}

// Thruster blocks: a housing towards +x, one or two bells towards -x.
Image makeJet(int kind) {
    Image img = makeImage(kCell, kCell);
    // The strong thruster gives up 4 px of housing to make room for its longer bell.
    float housing = kind == 2 ? 20 : 16;
    Rect body{housing, 3, 63, 61};
    Rect face = bevelBlock(img, body, 6, kGunmetal, 4);
    // Intake vents and the orange band of every thruster.
    for (int i = 0; i < 4; ++i) {
        // Spreads four vents evenly, 6 px in from the top and bottom of the face. The face spans
        // 9.5 to 54.5 here, so they fall on 15.5, 26.5, 37.5 and 48.5.
        float y = face.y0 + 6 + static_cast<float>(i) * (face.y1 - face.y0 - 12) / 3;
        fill(img, roundRect({face.x1 - 14, y - 1.5f, face.x1 - 4, y + 1.5f}, 1.5f), solid(kInk));
    }
    fill(img, roundRect({face.x1 - 20, face.y0, face.x1 - 16, face.y1}, 0),
         vertical(face.y0, lighten(kFlame, 0.2f), face.y1, darken(kFlame, 0.3f)));
    // The bells are drawn after the housing because their throats reach into it. For kind 0 the
    // throat ends at x = 24 while the housing starts at 16, so the collar lies over the housing's
    // front.
    if (kind == 0) {
        nozzle(img, 32, 4, housing + 8, 11, 6.5f);
    } else if (kind == 1) {
        // The bells sit 13 px either side of the centre line. Each reaches 9 + 0.5 + 2 = 11.5 px
        // with its outline, which leaves a 3 px gap between them.
        nozzle(img, 19, 3, housing + 7, 9, 5.5f);
        nozzle(img, 45, 3, housing + 7, 9, 5.5f);
    } else {
        nozzle(img, 32, 2, housing + 12, 22, 12);
        // Heat fins on the big bell.
        for (float y : {22.0f, 32.0f, 42.0f}) {
            fill(img, line({9, y}, {housing + 6, y}, 1.4f), solid(withAlpha(kInk, 0.5f)));
        }
    }
    return img;
}

Image makeGunBase() {
    Image img = makeImage(kCell, kCell);
    bevelBlock(img, kBlock, 6, kGunmetal, 5);
    // Turret ring: a bearing with bolts around a dark well.
    fill(img, circle(kMid, 21), solid(kInk));
    fill(img, circle(kMid, 19), litFrom({13, 13, 51, 51}, kSteel, 0.3f, 0.3f));
    for (int i = 0; i < 8; ++i) {
        // Bolts lie 45 degrees apart at 15.5 px, the middle of the bearing that shows between
        // radius 12 and 19. The kPi / 8 offset keeps them off the horizontal and vertical axes.
        Vec c = kMid + rotate({15.5f, 0}, static_cast<float>(i) * kPi / 4 + kPi / 8);
        fill(img, circle(c, 1.6f), solid(darken(kSteel, 0.55f)));
    }
    fill(img, circle(kMid, 12), solid(kInk));
    fill(img, circle(kMid, 10.5f), litFrom({21, 21, 43, 43}, darken(kGunmetal, 0.3f), 0, 0.4f));
    return img;
}

// ---- Turrets (pivot at the centre, barrels towards +x) -----------------------------------------

Image makeTurretLight() {
    Image img = makeImage(kCell, kCell);
    // The barrel starts at the pivot, so its square back end is hidden once the hub is drawn over
    // it. Its tip at 61 plus 2 px of ink still fits the 64 px cell.
    barrel(img, kMid, {61, 32}, 5, 0);
    // Sleeve where the barrel leaves the hub.
    inked(img, roundRect({38, 28, 47, 36}, 1.5f), litFrom({38, 28, 47, 36}, kSteel, 0.4f, 0.4f),
          1.5f);
    hub(img, kMid, 12, hex(0x8fd64a));
    return img;
}

Image makeTurretHeavy() {
    Image img = makeImage(kCell, kCell);
    barrel(img, kMid, {57, 32}, 13, 8);
    Color base = hex(0xf0554b);
    // The body's middle is at x = 28, 4 px behind the pivot at 32. It must be drawn after the
    // barrel, whose rear part it covers.
    Rect body{14, 14, 42, 50};
    inked(img, roundRect(body, 8), litFrom(body, base, 0.4f, 0.35f));
    fill(img, roundRect(inset(body, 5), 4), solid(withAlpha(darken(base, 0.35f), 0.6f)));
    fill(img, roundRect(inset(body, 7), 3), litFrom(body, base, 0.25f, 0.1f));
    rivet(img, {24, 32}, 3, lighten(base, 0.3f));
    return img;
}

Image makeTurretSpread() {
    Image img = makeImage(kCell, kCell);
    // The centre barrel comes last so that it lies on top where the three overlap near the hub.
    // The outer ones turn 0.5 radians, about 29 degrees, to either side.
    for (float a : {-0.5f, 0.5f, 0.0f}) {
        barrel(img, kMid, kMid + rotate({28.5f, 0}, a), 5, 0);
    }
    Color base = hex(0xa56bf0);
    // Wedge mantlet fanning the three barrels out.
    Shape wedge = polygon({{36, 24}, {46, 19}, {46, 45}, {36, 40}});
    inked(img, wedge, litFrom({36, 19, 46, 45}, base, 0.3f, 0.4f), 1.6f);
    hub(img, kMid, 13, base);
    return img;
}

Image makeTurretRapid() {
    Image img = makeImage(kCell, kCell);
    // The barrels run 5.5 px above and below the pivot line. The inks of their muzzle bands
    // overlap slightly between them, at 31.75 to 32.25, without touching the other band's metal.
    barrel(img, {30, 26.5f}, {62, 26.5f}, 5, 3.5f);
    barrel(img, {30, 37.5f}, {62, 37.5f}, 5, 3.5f);
    Color base = hex(0xf7c23e);
    // Clamp holding both barrels.
    inked(img, roundRect({44, 21, 49, 43}, 1.5f), litFrom({44, 21, 49, 43}, kSteel, 0.3f, 0.4f),
          1.5f);
    Rect body{17, 18, 41, 46};
    inked(img, roundRect(body, 7), litFrom(body, base, 0.45f, 0.35f));
    fill(img, roundRect({22, 23, 36, 41}, 4), solid(withAlpha(darken(base, 0.4f), 0.5f)));
    fill(img, roundRect({23.5f, 24.5f, 34.5f, 39.5f}, 3), litFrom(body, base, 0.3f, 0.05f));
    return img;
}

// ---- Projectiles --------------------------------------------------------------------------------

Image makeShotLight() {
    Image img = makeImage(16, 16);
    Vec c{8, 8};
    // The glow's radius is half the canvas and its alpha reaches zero there, so no square edge
    // shows. The outer colour stays orange at zero alpha, which keeps the fading part from
    // shifting towards black.
    fill(img, circle(c, 8),
         Paint::radial(c, 8, withAlpha(hex(0xffd34a), 0.7f), withAlpha(hex(0xff8a2a), 0)));
    fill(img, circle(c, 4.2f), Paint::radial(c - Vec{1, 1}, 5, kWhite, hex(0xffe066)));
    return img;
}

Image makeShotHeavy() {
    Image img = makeImage(32, 32);
    Vec c{16, 16};
    fill(img, circle(c, 16),
         Paint::radial(c, 16, withAlpha(hex(0xff9a3a), 0.45f), withAlpha(hex(0xff6a2a), 0)));
    std::vector<Vec> pts{{5, 9.5f}, {17, 9.5f}};
    // Traces the upper nose as a quarter ellipse 11 px long and 6.5 px high around (17, 16). The
    // ends i = 0 and i = 8 are the points pushed separately, so the loop skips them. At i = 4 it
    // adds about (24.8, 11.4).
    for (int i = 1; i < 8; ++i) {
        float t = static_cast<float>(i) / 8 * kPi / 2;
        pts.push_back({17 + 11 * std::sin(t), 16 - 6.5f * std::cos(t)});
    }
    pts.push_back({28, 16});
    // Counts down so that the points continue round the outline from the tip back to the case.
    // Counting up would make the polygon cross itself.
    for (int i = 7; i >= 1; --i) {
        float t = static_cast<float>(i) / 8 * kPi / 2;
        pts.push_back({17 + 11 * std::sin(t), 16 + 6.5f * std::cos(t)});
    }
    pts.push_back({17, 22.5f});
    pts.push_back({5, 22.5f});
    Color brass = hex(0xf0a040);
    inked(img, polygon(pts), vertical(9.5f, lighten(brass, 0.55f), 22.5f, darken(brass, 0.35f)),
          1.6f);
    fill(img, roundRect({9, 9.5f, 12, 22.5f}, 0), solid(withAlpha(darken(brass, 0.45f), 0.8f)));
    fill(img, roundRect({6, 11.5f, 24, 13}, 0.75f), solid(withAlpha(kWhite, 0.45f)));
    return img;
}

Image makeShotSpin() {
    Image img = makeImage(32, 32);
    Vec c{16, 16};
    // Four blades, each inner notch swept back so the star reads as turning.
    std::vector<Vec> pts;
    for (int k = 0; k < 4; ++k) {
        float a = static_cast<float>(k) * kPi / 2;
        pts.push_back(c + rotate({14, 0}, a));
        // An even star would have its notches 45 degrees past each tip. The extra 0.45 radians
        // moves them to about 71 degrees, so one side of each blade is much steeper than the
        // other.
        pts.push_back(c + rotate({4.5f, 0}, a + kPi / 4 + 0.45f));
    }
    // The hole belongs to the shape, so the ink grows into it as well. Of its 2.6 px radius, 1.5
    // px turns to ink and about 1.1 px stays transparent.
    Shape star = subtract(polygon(pts), circle(c, 2.6f));
    inked(img, star, Paint::linear({4, 4}, hex(0xf2fbff), {28, 28}, hex(0x4aa8e0)), 1.5f);
    fill(img, ring(c, 5.2f, 1.2f), solid(withAlpha(hex(0x2a6fa8), 0.8f)));
    return img;
}

Image makeShotRapid() {
    Image img = makeImage(32, 8);
    // Three layers are stacked here, each starting at zero alpha on the left and strengthening
    // towards the tip at +x: a wide haze, a tapered body and a thin white core.
    fill(img, line({6, 4}, {29, 4}, 6),
         Paint::linear({4, 0}, withAlpha(kFlame, 0), {30, 0}, withAlpha(hex(0xffb040), 0.45f)));
    fill(img, polygon({{1, 4}, {24, 2}, {29.5f, 2.4f}, {31.2f, 4}, {29.5f, 5.6f}, {24, 6}}),
         Paint::linear({1, 0}, withAlpha(kFlame, 0), {26, 0}, hex(0xffd24a)));
    fill(img, line({12, 4}, {29.5f, 4}, 1.6f),
         Paint::linear({12, 0}, withAlpha(kWhite, 0), {27, 0}, kWhite));
    return img;
}

// ---- Pickups --------------------------------------------------------------------------------

constexpr int kPickup = 52;

void pickupGlow(Image& img, Color c) {
    // The glow fills the 52 px canvas up to its edges and has to be drawn before the pickup's
    // body, which would otherwise be tinted by it.
    Vec m{kPickup / 2.0f, kPickup / 2.0f};
    fill(img, circle(m, 26), Paint::radial(m, 26, withAlpha(c, 0.55f), withAlpha(c, 0)));
}

// Two thin diamonds crossed at c. Each is a quarter as wide as it is long, so r = 5 gives 5 px
// arms with a half-width of 1.25 px at the centre.
void sparkle(Image& img, Vec c, float r) {
    fill(img,
         polygon({{c.x, c.y - r}, {c.x + r * 0.25f, c.y}, {c.x, c.y + r}, {c.x - r * 0.25f, c.y}}),
         solid(kWhite));
    fill(img,
         polygon({{c.x - r, c.y}, {c.x, c.y - r * 0.25f}, {c.x + r, c.y}, {c.x, c.y + r * 0.25f}}),
         solid(kWhite));
}

Image makePickupCrate() {
    Image img = makeImage(kPickup, kPickup);
    Color gold = hex(0xffc52e);
    pickupGlow(img, gold);
    Rect r{12, 12, 40, 40};
    inked(img, roundRect(r, 6), litFrom(r, gold, 0.55f, 0.35f));
    Rect f = inset(r, 4);
    fill(img, roundRect(f, 3), litFrom(f, gold, 0.1f, 0.1f));
    // Joining the two bars first gives the plus one continuous outline, with no ink across the
    // middle.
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
    // The whole silhouette goes down in plain cyan before the facets, which together cover it
    // again. Pixels shared by two neighbouring facets are only partly covered by each, and the
    // base makes them show cyan instead of ink.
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
        float a = -kPi / 2 + static_cast<float>(k) * kPi / 5;
        // Even steps are points and odd ones notches, starting at the top because y runs down. The
        // star reaches 9 px up but only about 7.3 px down, so the 0.8 px shift centres it by eye
        // in the orb.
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
             // t is 0 up to the pit's rim and 1 at the image edge, and squaring the remainder
             // softens the fade: halfway, at 122 px, alpha is 0.5 * 0.25 = 0.125. The part inside
             // the rim is painted over next.
             float t = std::clamp((d - radius) / (128 - radius), 0.0f, 1.0f);
             return withAlpha(violet, 0.5f * (1 - t) * (1 - t));
         }});
    // Three spiral arms winding into a black centre.
    fill(img, circle(c, radius), Paint{[=](Vec p) {
             float dx = p.x - c.x, dy = p.y - c.y;
             float t = std::sqrt(dx * dx + dy * dy) / radius;
             // The factor 3 makes three arms and must stay a whole number: where atan2 jumps by a
             // full turn, the phase then jumps by whole turns too and no seam appears. The
             // logarithm winds the arms, and adding 0.06 keeps it finite at the centre.
             float phase = std::atan2(dy, dx) * 3 + 9 * std::log(t + 0.06f);
             // The cosine is moved into 0 to 1 before the power, since a negative base with a
             // fractional exponent gives NaN. The exponent thins the bright arms and widens the
             // dark gaps.
             float arm = std::pow(0.5f + 0.5f * std::cos(phase), 2.5f);
             Color deep = mix(hex(0x05030a), hex(0x2b1650), std::pow(t, 1.3f));
             // The arms are absent within about 9 px of the centre, where t * 1.3 is below 0.1,
             // which leaves the middle black. They reach full strength, 0.85, at roughly 85 px.
             return mix(deep, lighten(violet, 0.15f),
                        arm * std::clamp(t * 1.3f - 0.1f, 0.0f, 0.85f));
         }});
    // This bright rim covers 112.5 to 117.5 px from the centre, and the ink ring after it 117.5 to
    // 119.5, so the two touch without a gap.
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
    // The facet polygons are deliberately larger than the shard and are cut to it, so the jagged
    // outline is defined in one place only.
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
             // Smoothstep: the curve is level at both ends, so neither the solid core nor the
             // outer edge shows a visible ring. At 9 px from the centre t is 0.5 and so is the
             // alpha.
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
        // Long and short rays alternate. The long ones end 63 px from the centre, just inside the
        // 128 px image.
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
            // Hashing the cell's indices gives each panel its own fixed white overlay, with an
            // alpha below 0.05.
            float tone = grain(i, j, 7) * 0.05f;
            // Stays 1 px inside the cell on each side, which is exactly the half-width of the grid
            // lines drawn later.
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
    // Four lines each way are enough: the one at 0 also supplies the far edge at 256 through its
    // wrapped copy. The lines run 2 px past the tile so that no soft line end falls inside it.
    for (int k = 0; k < 4; ++k) {
        float at = static_cast<float>(k * kCell);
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
    // Grain goes on last, since the opaque lines and markers would cover it if it came earlier.
    addGrain(img, 0.015f, 3);
    return img;
}

Image makeEdge() {
    Image img = makeImage(kCell, kCell);
    // Diagonal stripes with a period of half the tile, so the tile repeats both ways.
    const float stripe = 16;
    Color dark = hex(0x23262f);
    fill(img, roundRect({0, 0, kCell, kCell}, 0), Paint{[=](Vec p) {
             // Counts stripes along x + y. The 64 px tile holds four of them in each direction, an
             // even number, so yellow and dark still alternate correctly across a seam.
             float s = (p.x + p.y) / stripe;
             float k = std::floor(s);
             float frac = s - k;
             // Distance in pixels to the nearest stripe boundary. Dividing by the square root of 2
             // converts a step along x + y into the perpendicular distance.
             float d = std::min(frac, 1 - frac) * stripe / std::sqrt(2.0f);
             bool yellow = static_cast<long>(k) % 2 == 0;
             // The shape is the whole tile, so its own edge cannot smooth the stripes and the
             // paint does it. Both colours meet at a weight of 0.5 on the boundary and reach full
             // strength half a pixel away.
             float w = std::clamp(yellow ? 0.5f + d : 0.5f - d, 0.0f, 1.0f);
             return mix(dark, kHazard, w);
         }});
    addGrain(img, 0.02f, 11);
    return img;
}

// ---- UI ---------------------------------------------------------------------------------------
// Buttons and panels keep everything that is not flat inside an 8 px border, for 9-slicing.

// A push button's face, w x h pixels: a dark frame, the face with a lip under it and a
// catch-light along its top; pressed, the face sits lower and darker. Wide buttons get a
// picture of their own so that stretching keeps the corners round.
Image makeButton(bool pressed, Color colour = kButton, int w = kCell, int h = kCell) {
    Image img = makeImage(w, h);
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    fill(img, roundRect({1, 1, fw - 1, fh - 1}, 8), solid(hex(0x1b2233)));
    if (!pressed) {
        fill(img, roundRect({3, 3, fw - 3, fh - 3}, 6), solid(darken(colour, 0.4f)));
        // Stops 4 px short of the darker layer beneath, which stays visible as the lip. On a 64 px
        // button the face ends at 57 and the lip at 61.
        fill(img, roundRect({3, 3, fw - 3, fh - 7}, 6), solid(colour));
        fill(img, roundRect({6, 4.5f, fw - 6, 7}, 1.2f), solid(withAlpha(kWhite, 0.4f)));
    } else {
        Color face = darken(colour, 0.18f);
        fill(img, roundRect({3, 3, fw - 3, fh - 3}, 6), solid(darken(face, 0.35f)));
        // The face starts 3 px lower than in the raised state and now reaches the bottom, so the
        // darker layer shows as a shadow along the top instead of a lip.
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
    // Two translucent discs add up: 0.6 under 0.5 gives an alpha of 0.5 + 0.6 * 0.5 = 0.8 in the
    // middle.
    fill(img, circle(kMid, 31), solid(withAlpha(kInk, 0.6f)));
    fill(img, circle(kMid, 29.5f), solid(hex(0x1a2030, 0.5f)));
    fill(img, ring(kMid, 27, 4), vertical(4, kWhite, 60, hex(0xc5d0e0)));
    return img;
}

Image makeArrowRight() {
    Image img = makeImage(kCell, kCell);
    // The shaft overlaps the head by 4 px so that the union has no gap. With the growth of 1.5 and
    // 3 px of ink the arrow spans 8.5 to 56.5, close to centred, so its mirror image lines up with
    // it.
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
    // At half alpha over an opaque fill of the same shape, this moves the colour halfway to the
    // lighter blue while the tile stays opaque.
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
        // The low bit of `corner` picks left or right and the high bit top or bottom; dx and dy
        // always point inwards. Corner 3 starts at (61, 61) and runs 16 px left and up.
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
        // Opens to the right at 45 degrees above and below its point, and cuts the full rings down
        // to two arcs.
        const Shape wedge = polygon({{34, 32}, {64, 2}, {64, 62}});
        s = unite(s, intersect(ring({33, 32}, 10, 4), wedge));
        s = unite(s, intersect(ring({33, 32}, 19, 4), wedge));
    } else {
        s = unite(s, line({40, 24}, {54, 40}, 4.5f));
        s = unite(s, line({54, 24}, {40, 40}, 4.5f));
    }
    // Waves or cross are already part of s, so a single call gives the entire icon one outline and
    // one gradient.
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
        // The centre lies at y = 34 because a five-pointed star reaches less far down than up:
        // this one spans about 9 to 54, which is nearly centred in the cell.
        points.push_back({32 + r * std::cos(a), 34 + r * std::sin(a)});
    }
    inked(img, polygon(points), vertical(9, hex(0xffe28a), 56, kButtonGold), 3);
    return img;
}

Image makeWhite() {
    Image img = makeImage(4, 4);
    // Sets alpha to 255 along with the colours, so the tile is opaque white.
    std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{255});
    return img;
}

// `make` is a plain function pointer without parameters. Painters that need arguments are wrapped
// in lambdas, which convert to it only as long as they capture nothing.
struct Entry {
    const char* name;
    Image (*make)();
};

// The order here sets both the cache slot and the order of spriteNames(). Lookup stops at the
// first match, so a repeated name would leave the later entry unreachable.
const Entry kSprites[] = {
    {"core", makeCore},
    {"box_light", makeBoxLight},
    {"box_heavy", makeBoxHeavy},
    {"jet_small", [] { return makeJet(0); }},
    {"jet_twin", [] { return makeJet(1); }},
    {"jet_strong", [] { return makeJet(2); }},
    {"gun_base", makeGunBase},
    {"turret_light", makeTurretLight},
    {"turret_heavy", makeTurretHeavy},
    {"turret_spread", makeTurretSpread},
    {"turret_rapid", makeTurretRapid},
    {"armor_light", [] { return makeArmor(0); }},
    {"armor_medium", [] { return makeArmor(1); }},
    {"armor_heavy", [] { return makeArmor(2); }},
    {"shot_light", makeShotLight},
    {"shot_heavy", makeShotHeavy},
    {"shot_spin", makeShotSpin},
    {"shot_rapid", makeShotRapid},
    {"pickup_0", makePickupCrate},
    {"pickup_1", makePickupGem},
    {"pickup_2", makePickupOrb},
    {"hole", makeHole},
    {"debris", makeDebris},
    {"spark", makeSpark},
    {"burst", makeBurst},
    {"floor", makeFloor},
    {"edge", makeEdge},
    {"ui_button", [] { return makeButton(false); }},
    {"ui_button_pressed", [] { return makeButton(true); }},
    {"ui_button_wide", [] { return makeButton(false, kButton, 384, 64); }},
    {"ui_button_wide_pressed", [] { return makeButton(true, kButton, 384, 64); }},
    {"ui_button_gold", [] { return makeButton(false, kButtonGold, 384, 64); }},
    {"ui_button_gold_pressed", [] { return makeButton(true, kButtonGold, 384, 64); }},
    {"ui_panel", makePanel},
    {"ui_round", makeRound},
    {"arrow_left", [] { return mirroredX(makeArrowRight()); }},
    {"arrow_right", makeArrowRight},
    {"craft_cell", makeCraftCell},
    {"craft_cursor", makeCraftCursor},
    {"icon_sound_on", [] { return makeSpeaker(true); }},
    {"icon_sound_off", [] { return makeSpeaker(false); }},
    {"icon_star", makeStar},
    {"white", makeWhite},
};

constexpr std::size_t kSpriteCount = sizeof(kSprites) / sizeof(kSprites[0]);

} // namespace

const Image* findSprite(std::string_view name) {
    // Slot i belongs to kSprites[i]. Slots are filled once and not reset, so returned pointers
    // stay valid while the program runs; the caller must not delete them.
    static std::unique_ptr<Image> cache[kSpriteCount];
    for (std::size_t i = 0; i < kSpriteCount; ++i) {
        if (name == kSprites[i].name) {
            if (!cache[i]) {
                cache[i] = std::make_unique<Image>(kSprites[i].make());
            }
            return cache[i].get();
        }
    }
    return nullptr;
}

const std::vector<std::string>& spriteNames() {
    // Built on the first call and kept, so the returned reference stays valid. It reads just the
    // names and paints no image.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Entry& e : kSprites) {
            out.emplace_back(e.name);
        }
        return out;
    }();
    return names;
}

float pixelsPerUnit() {
    return static_cast<float>(kCell);
}

} // namespace art
