// The drawing kit the sprite makers share: the palette, the grid cell, and brushes that
// draw the game's recurring shapes (inked outlines, bevelled blocks, rivets, barrels...).
// Internal to the art library.
#pragma once

#include "content/art/image.h"

namespace art {

inline constexpr int kCell = 64; // pixels of one world unit
inline constexpr float kPi = 3.14159265f;

// Palette. Outlines are one dark ink so parts separate from each other and from the floor.
inline const Color kInk = hex(0x161a26);
inline const Color kWhite{1, 1, 1, 1};
inline const Color kSteel = hex(0x8595ad);
inline const Color kGunmetal = hex(0x4f5a6e);
inline const Color kWood = hex(0xe0a458);
inline const Color kOlive = hex(0x7f9a45);
inline const Color kHazard = hex(0xf6bd2f);
inline const Color kFlame = hex(0xff8a2a);
inline const Color kCoreAccent = hex(0x22c4ff);
inline const Color kButton = hex(0x3d9bff);
inline const Color kButtonGold = hex(0xf2a91f); // the one button a screen wants pressed first

// The one-cell block's rectangle (a pixel of margin) and its centre.
inline const Rect kBlock{1, 1, 63, 63};
inline const Vec kMid{32, 32};

Paint solid(Color c);

// Light from the top-left: bright at the rectangle's top-left corner, dark at its bottom-right.
Paint litFrom(Rect r, Color base, float light, float shade);

Paint vertical(float y0, Color top, float y1, Color bottom);

// Fills `s` with a ring of ink `ink` pixels wide around it.
void inked(Image& img, const Shape& s, const Paint& p, float ink = 2.0f);

// A square block face: ink outline, a bevelled rim lit from the top-left, a flat inner face.
// Returns the inner face's rectangle.
Rect bevelBlock(Image& img, Rect r, float radius, Color base, float rim);

// A round rivet or stud with its shadow falling bottom-right.
void rivet(Image& img, Vec c, float r, Color base);

// A chevron pointing +x: arms of half-height `h`, `depth` from back to tip, `thick` wide.
Shape chevron(Vec c, float h, float depth, float thick);

// A rectangle from `a` to `b` of the given width (square ends).
Shape bar(Vec a, Vec b, float width);

// A gun barrel from `a` to `b`: ink outline, metal shaded across its width, and when `muzzle` is
// above zero a wider muzzle band that long at the tip.
void barrel(Image& img, Vec a, Vec b, float width, float muzzle);

// A round turret hub in its kind's colour, with a cap on top.
void hub(Image& img, Vec c, float r, Color base);

// Integer hash to [0, 1): per-pixel grain for floors and metal.
float grain(int x, int y, unsigned seed);

// Shifts every pixel's colour by up to +-amount of grain, leaving alpha alone.
void addGrain(Image& img, float amount, unsigned seed);

// Draws `s` and its copies one image-width/height away, so shapes crossing an edge wrap.
void fillWrapped(Image& img, const Shape& s, Color c);

Image mirroredX(const Image& src);

} // namespace art
