/*
 * Paints the pictures of a vehicle's blocks, turrets and projectiles, one function per kind of
 * picture. Each function makes a fresh image and lays filled shapes over one another, so the order
 * of the calls is the stacking order: what comes later covers what came before, and swapping two
 * calls changes what stays visible. The functions share no changing state, just the common colours
 * and cell constants. The armour and thruster functions draw several variants picked by an int
 * argument, and the thruster bells come from one helper.
 */
#include "content/art/sprite_brushes.h"
#include "content/art/sprite_makers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace art {

// ---- Blocks ----------------------------------------------------------------------------------

Image makeCore() {
    Image img = makeImage(kCell, kCell);
    bevelBlock(img, kBlock, 9, hex(0xd3d9e3), 6);
    // The positions 13 and 51 add up to the 64 px cell, so the rivets mirror each other about its
    // centre.
    for (Vec c : {Vec{13, 13}, Vec{51, 13}, Vec{13, 51}, Vec{51, 51}}) {
        rivet(img, c, 2.4f, hex(0xc0c7d2));
    }
    // Socket, glowing accent ring, white emblem pointing forward.
    fill(img, circle(kMid, 18), solid(kInk));
    // The gradient's centre lies 5 px up and left of the disc's, which puts the bright spot on the
    // lit side. The ink disc of radius 10.5 drawn next leaves a ring 5.5 px wide.
    fill(img, circle(kMid, 16),
         Paint::radial(kMid - Vec{5, 5}, 22, lighten(kCoreAccent, 0.35f),
                       darken(kCoreAccent, 0.35f)));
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
    // Insetting by 2.5 px lets the ink underneath show as the outline.
    Rect frame = inset(kBlock, 2.5f);
    fill(img, roundRect(frame, 4), litFrom(frame, kWood, 0.3f, 0.3f));
    Rect panel = inset(frame, 7);
    fill(img, roundRect(panel, 1.5f), solid(darken(kWood, 0.22f)));
    // Plank seams and the recess shadow along the top-left.
    for (float y :
         {panel.y0 + (panel.y1 - panel.y0) / 3, panel.y0 + 2 * (panel.y1 - panel.y0) / 3}) {
        fill(img, roundRect({panel.x0, y - 0.8f, panel.x1, y + 0.8f}, 0),
             solid(darken(kWood, 0.5f)));
    }
    // With light from the top-left, the raised frame shades these two edges of the panel. The
    // strips overlap in the corner, where the translucent paint is laid twice.
    fill(img, roundRect({panel.x0, panel.y0, panel.x1, panel.y0 + 2}, 0),
         solid(withAlpha(darken(kWood, 0.6f), 0.7f)));
    fill(img, roundRect({panel.x0, panel.y0, panel.x0 + 2, panel.y1}, 0),
         solid(withAlpha(darken(kWood, 0.6f), 0.7f)));
    // Diagonal brace.
    Shape brace =
        intersect(bar({panel.x0, panel.y1}, {panel.x1, panel.y0}, 8), roundRect(panel, 0));
    // The brace was clipped to the panel before it is grown, so its outline can reach 1.5 px over
    // the frame. Clipping after growing would cut the outline off there.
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
    // A dark copy shifted down-right and a light copy shifted up-left go under the plate. The
    // plate then hides all but their thin edges, which makes it look raised.
    fill(img, translated(roundRect(plate, 3), {1.2f, 1.2f}), solid(darken(kSteel, 0.45f)));
    fill(img, translated(roundRect(plate, 3), {-1, -1}), solid(lighten(kSteel, 0.45f)));
    fill(img, roundRect(plate, 3), litFrom(plate, kSteel, 0.12f, 0.1f));
    fill(img, line({plate.x0 + 4, plate.y0 + 4}, {plate.x1 - 4, plate.y1 - 4}, 1.5f),
         solid(withAlpha(darken(kSteel, 0.4f), 0.6f)));
    fill(img, line({plate.x1 - 4, plate.y0 + 4}, {plate.x0 + 4, plate.y1 - 4}, 1.5f),
         solid(withAlpha(darken(kSteel, 0.4f), 0.6f)));
    // The same three values serve as x and y, which works while the face is square and lies on the
    // cell's diagonal. They give a 3 by 3 pattern without its middle, eight rivets.
    float a = face.x0 + 3.5f, b = face.x1 - 3.5f, m = (a + b) * 0.5f;
    for (Vec c :
         {Vec{a, a}, Vec{m, a}, Vec{b, a}, Vec{a, m}, Vec{b, m}, Vec{a, b}, Vec{m, b}, Vec{b, b}}) {
        rivet(img, c, 2.2f, kSteel);
    }
    return img;
}

// Armour plates grow thicker rims and more chevrons and studs with their class.
Image makeArmor(int level) {
    // The level must be 0, 1 or 2, because it indexes the rim widths below.
    Image img = makeImage(kCell, kCell);
    const float rims[] = {3, 6, 9};
    // Darkens by 0, 0.12 and 0.24 for the three levels.
    Color base = darken(kOlive, 0.12f * static_cast<float>(level));
    Rect face = bevelBlock(img, kBlock, 4, base, rims[level]);
    // Diagonal plating lines on the face.
    Shape faceShape = roundRect(face, 1);
    // The lines are shifted by -24, -12, 0, 12 and 24 px. Each runs from the face's bottom edge to
    // its top edge, and the intersection trims what sticks out at the sides.
    for (int i = -2; i <= 2; ++i) {
        float o = static_cast<float>(i) * 12;
        fill(img, intersect(line({face.x0 + o, face.y1}, {face.x1 + o, face.y0}, 1.2f), faceShape),
             solid(withAlpha(darken(base, 0.4f), 0.35f)));
    }
    int chevrons = level + 1;
    float depth = 9, spacing = 8.5f;
    // Distance between the first and last chevron centre: 0, 8.5 or 17 px for one, two or three
    // chevrons.
    float span = spacing * static_cast<float>(chevrons - 1);
    for (int i = 0; i < chevrons; ++i) {
        // Centres the row on the cell and then moves it 2 px left. At level 2 the centres lie at
        // -10.5, -2 and +6.5 px from the middle.
        Vec c{kMid.x - span * 0.5f + spacing * static_cast<float>(i) - 2, kMid.y};
        inked(img, chevron(c, 9.5f - static_cast<float>(level), depth, 4.5f),
              vertical(kMid.y - 10, lighten(kHazard, 0.35f), kMid.y + 10, darken(kHazard, 0.15f)),
              1.6f);
    }
    if (level >= 1) {
        // Half a rim outside the face is the middle of the rim, so the studs stay centred on it as
        // it widens: 3 px out at level 1, 4.5 px at level 2.
        float a = face.x0 - rims[level] * 0.5f, b = face.x1 + rims[level] * 0.5f;
        for (Vec c : {Vec{a, a}, Vec{b, a}, Vec{a, b}, Vec{b, b}}) {
            rivet(img, c, 1.6f + 0.5f * static_cast<float>(level), lighten(base, 0.2f));
        }
    }
    // Level 2 keeps the corner studs and adds one in the middle of each side, eight in total.
    if (level >= 2) {
        float a = face.x0 - rims[level] * 0.5f, b = face.x1 + rims[level] * 0.5f;
        for (Vec c : {Vec{kMid.x, a}, Vec{kMid.x, b}, Vec{a, kMid.y}, Vec{b, kMid.y}}) {
            rivet(img, c, 2.2f, lighten(base, 0.2f));
        }
    }
    return img;
}

namespace {

// A thruster bell opening to -x: mouth at x0 with half-height `mouth`, throat at x1.
void nozzle(Image& img, float cy, float x0, float x1, float mouth, float throat) {
    // The mouth must be larger than the throat for the bell to flare towards -x, and x1 must be
    // greater than x0, since the glow below divides by the length.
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
    // The glow's sides slope like the bell's, staying 2.5 px inside its wall. For the single bell,
    // 20 px long, w is 5.6, the wall closes in by 4.5 * 5.6 / 20 = 1.26 px, and the glow's
    // half-height shrinks from 8.5 to 7.24.
    Shape glow = polygon({{x0 + 1, cy - mouth + 2.5f},
                          {x0 + w, cy - mouth + 2.5f + (mouth - throat) * w / (x1 - x0)},
                          {x0 + w, cy + mouth - 2.5f - (mouth - throat) * w / (x1 - x0)},
                          {x0 + 1, cy + mouth - 2.5f}});
    fill(img, glow, Paint::linear({x0, 0}, hex(0xfff1a8), {x0 + w, 0}, withAlpha(kFlame, 0.9f)));
}

} // namespace

// Thruster blocks: a housing towards +x, one or two bells towards -x.
Image makeJet(int kind) {
    Image img = makeImage(kCell, kCell);
    // This is the x of the housing's left edge, so the larger value means a shorter housing and
    // more room for the big bell.
    float housing = kind == 2 ? 20 : 16;
    Rect body{housing, 3, 63, 61};
    Rect face = bevelBlock(img, body, 6, kGunmetal, 4);
    // Intake vents and the orange band of every thruster.
    for (int i = 0; i < 4; ++i) {
        // Spreads the four vents evenly, the first 6 px below the face's top and the last 6 px
        // above its bottom.
        float y = face.y0 + 6 + static_cast<float>(i) * (face.y1 - face.y0 - 12) / 3;
        fill(img, roundRect({face.x1 - 14, y - 1.5f, face.x1 - 4, y + 1.5f}, 1.5f), solid(kInk));
    }
    fill(img, roundRect({face.x1 - 20, face.y0, face.x1 - 16, face.y1}, 0),
         vertical(face.y0, lighten(kFlame, 0.2f), face.y1, darken(kFlame, 0.3f)));
    // The bells are drawn after the housing because their throats reach into it. The single bell
    // ends at x = 24, 8 px past the housing's edge at 16. A kind other than 0 or 1 gets the big
    // bell.
    if (kind == 0) {
        nozzle(img, 32, 4, housing + 8, 11, 6.5f);
    } else if (kind == 1) {
        // The two axes lie 13 px above and below the centre line at 32, and with a half-height of
        // 9 the mouths stay 8 px apart before outlines.
        nozzle(img, 19, 3, housing + 7, 9, 5.5f);
        nozzle(img, 45, 3, housing + 7, 9, 5.5f);
    } else {
        nozzle(img, 32, 2, housing + 12, 22, 12);
        // Heat fins on the big bell.
        for (float y : {22.0f, 32.0f, 42.0f}) {
            // The outer fins lie 10 px off the axis, so they stay inside the bell even at its
            // throat, whose half-height is 12.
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
        // A radius of 15.5 is halfway between the well's 12 and the bearing's 19. The extra eighth
        // of pi turns the bolts by 22.5 degrees, so none lies straight ahead or straight across.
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
    // The barrel starts at the pivot and is drawn first, so that the hub covers its inner end.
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
    Rect body{14, 14, 42, 50};
    inked(img, roundRect(body, 8), litFrom(body, base, 0.4f, 0.35f));
    fill(img, roundRect(inset(body, 5), 4), solid(withAlpha(darken(base, 0.35f), 0.6f)));
    // Passing the whole body to the shading, not the smaller panel, keeps the panel's light in
    // step with the body around it. The 2 px between the two insets remain as a dark groove.
    fill(img, roundRect(inset(body, 7), 3), litFrom(body, base, 0.25f, 0.1f));
    rivet(img, {24, 32}, 3, lighten(base, 0.3f));
    return img;
}

Image makeTurretSpread() {
    Image img = makeImage(kCell, kCell);
    // The straight barrel comes last so that it lies over the inner ends of the two angled ones,
    // which are turned by half a radian, about 29 degrees.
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
    // The barrels lie 5.5 px either side of the centre line and start at x = 30, under the body
    // that is drawn later and reaches x = 41.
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
    // The glow reaches zero alpha at radius 8, exactly the image's edge, so it ends without a
    // visible cut.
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
    // Traces the upper half of the nose as a quarter ellipse, 11 px long and 6.5 px high. Steps 0
    // and 8 would give (17, 9.5) and (28, 16), which are added by hand, so the loop covers 1 to 7.
    // Step 4 gives about (24.8, 11.4).
    for (int i = 1; i < 8; ++i) {
        float t = static_cast<float>(i) / 8 * kPi / 2;
        pts.push_back({17 + 11 * std::sin(t), 16 - 6.5f * std::cos(t)});
    }
    pts.push_back({28, 16});
    // Counts down so that the outline carries on from the tip back along the lower side. Counting
    // up would make the polygon cross itself.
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
        // A notch halfway between two tips would sit at 45 degrees. The extra 0.45 radians move it
        // to about 71, leaving 19 degrees to the next tip, and that lopsidedness gives the sense
        // of spin.
        pts.push_back(c + rotate({4.5f, 0}, a + kPi / 4 + 0.45f));
    }
    Shape star = subtract(polygon(pts), circle(c, 2.6f));
    inked(img, star, Paint::linear({4, 4}, hex(0xf2fbff), {28, 28}, hex(0x4aa8e0)), 1.5f);
    fill(img, ring(c, 5.2f, 1.2f), solid(withAlpha(hex(0x2a6fa8), 0.8f)));
    return img;
}

Image makeShotRapid() {
    Image img = makeImage(32, 8);
    // The three layers fade in from the tail, each with zero alpha at its left end, so the streak
    // has no hard back edge.
    fill(img, line({6, 4}, {29, 4}, 6),
         Paint::linear({4, 0}, withAlpha(kFlame, 0), {30, 0}, withAlpha(hex(0xffb040), 0.45f)));
    fill(img, polygon({{1, 4}, {24, 2}, {29.5f, 2.4f}, {31.2f, 4}, {29.5f, 5.6f}, {24, 6}}),
         Paint::linear({1, 0}, withAlpha(kFlame, 0), {26, 0}, hex(0xffd24a)));
    // The white core starts at x = 12, well after the body's start at 1, which leaves the tail in
    // flame colours and the tip brightest.
    fill(img, line({12, 4}, {29.5f, 4}, 1.6f),
         Paint::linear({12, 0}, withAlpha(kWhite, 0), {27, 0}, kWhite));
    return img;
}

} // namespace art
