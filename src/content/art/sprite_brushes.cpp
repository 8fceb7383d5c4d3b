#include "content/art/sprite_brushes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace art {

Paint solid(Color c) {
    return Paint::solid(c);
}

// Light from the top-left: bright at the rectangle's top-left corner, dark at its bottom-right.
Paint litFrom(Rect r, Color base, float light, float shade) {
    return Paint::linear({r.x0, r.y0}, lighten(base, light), {r.x1, r.y1}, darken(base, shade));
}

Paint vertical(float y0, Color top, float y1, Color bottom) {
    return Paint::linear({0, y0}, top, {0, y1}, bottom);
}

// Fills `s` with a ring of ink `ink` pixels wide around it.
void inked(Image& img, const Shape& s, const Paint& p, float ink) {
    fill(img, grow(s, ink), solid(kInk));
    fill(img, s, p);
}

// A square block face: ink outline, a bevelled rim lit from the top-left, a flat inner face.
// Returns the inner face's rectangle.
Rect bevelBlock(Image& img, Rect r, float radius, Color base, float rim) {
    fill(img, roundRect(r, radius), solid(kInk));
    Rect outer = inset(r, 2.5f);
    fill(img, roundRect(outer, radius - 2), litFrom(outer, base, 0.55f, 0.5f));
    Rect face = inset(outer, rim);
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
    fill(img, circle(c, r),
         Paint::radial(c - Vec{r * 0.4f, r * 0.4f}, r * 1.6f, lighten(base, 0.7f),
                       darken(base, 0.3f)));
}

// A chevron pointing +x: arms of half-height `h`, `depth` from back to tip, `thick` wide.
Shape chevron(Vec c, float h, float depth, float thick) {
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
    Vec n = Vec{-d.y, d.x} * (width * 0.5f / std::max(len, 1e-3f));
    return polygon({a + n, b + n, b - n, a - n});
}

// A gun barrel from `a` to `b`: ink outline, metal shaded across its width, and when `muzzle` is
// above zero a wider muzzle band that long at the tip.
void barrel(Image& img, Vec a, Vec b, float width, float muzzle) {
    Vec d = b - a;
    float len = std::max(std::sqrt(d.x * d.x + d.y * d.y), 1e-3f);
    Vec n = Vec{-d.y, d.x} * (1.0f / len);
    Vec u = d * (1.0f / len);
    auto metal = [&](float halfWidth, float light, float shade) {
        return Paint::linear(a - n * halfWidth, lighten(kSteel, light), a + n * halfWidth,
                             darken(kSteel, shade));
    };
    Shape body = bar(a, b, width);
    Shape band = bar(b - u * muzzle, b, width + 2.5f);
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
    fill(img, ring(c, r * 0.55f, 1.6f), solid(withAlpha(darken(base, 0.55f), 0.8f)));
    fill(img, circle(c, r * 0.3f),
         Paint::radial(c - Vec{1, 1}, r * 0.4f, lighten(base, 0.7f), base));
}

// Integer hash to [0, 1): per-pixel grain for floors and metal.
float grain(int x, int y, unsigned seed) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffu) / 65536.0f;
}

// Shifts every pixel's colour by up to +-amount of grain, leaving alpha alone.
void addGrain(Image& img, float amount, unsigned seed) {
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
            float g = (grain(x, y, seed) - 0.5f) * 2 * amount * 255;
            for (int i = 0; i < 3; ++i) {
                p[i] = static_cast<std::uint8_t>(std::clamp(std::lround(p[i] + g), 0L, 255L));
            }
        }
    }
}

// Draws `s` and its copies one image-width/height away, so shapes crossing an edge wrap.
void fillWrapped(Image& img, const Shape& s, Color c) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            fill(img,
                 translated(
                     s, {static_cast<float>(dx * img.width), static_cast<float>(dy * img.height)}),
                 solid(c));
        }
    }
}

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

} // namespace art
