// RGBA images drawn in code, and the small anti-aliased rasteriser that draws them.
//
// Coordinates are pixels with y down: pixel (i, j) covers [i, i+1) x [j, j+1), its centre is
// (i + 0.5, j + 0.5), and row 0 is the top of the picture. Every shape is a signed distance
// (negative inside, in pixels) with a bounding rectangle; a pixel is covered by
// clamp(0.5 - distance at its centre, 0, 1), which gives a one-pixel anti-aliased edge.
// Drawing composites source-over in straight alpha. Nothing here allocates per pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace art {

// Row-major, four bytes per pixel (r, g, b, a), straight (not premultiplied) alpha.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// A transparent black image; sizes below 1 give an empty image.
Image makeImage(int width, int height);

// Channels in 0..1, straight alpha.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB.
Color hex(std::uint32_t rgb, float alpha = 1.0f);
Color mix(Color a, Color b, float t);
Color lighten(Color c, float t); // towards white, alpha kept
Color darken(Color c, float t);  // towards black, alpha kept
Color withAlpha(Color c, float alpha);

// Reads a pixel; outside the image gives transparent black.
Color pixelAt(const Image& image, int x, int y);
// Composites `c` over the pixel with its alpha scaled by `coverage`; outside is ignored.
void blendPixel(Image& image, int x, int y, Color c, float coverage = 1.0f);

struct Vec {
    float x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec operator*(Vec a, float s) {
    return {a.x * s, a.y * s};
}
Vec rotate(Vec v, float radians);

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Rect inset(Rect r, float by); // negative grows

// The colour source of a fill, evaluated at each pixel centre.
struct Paint {
    std::function<Color(Vec)> at;

    static Paint solid(Color c);
    // Colour c0 at p0 to c1 at p1, constant across the line between them, clamped beyond.
    static Paint linear(Vec p0, Color c0, Vec p1, Color c1);
    // `inner` at the centre to `outer` at `radius` and beyond.
    static Paint radial(Vec centre, float radius, Color inner, Color outer);
};

// A signed distance in pixels plus the rectangle outside which it is certainly positive.
struct Shape {
    std::function<float(Vec)> distance;
    Rect bounds;
};

Shape roundRect(Rect r, float radius);
Shape circle(Vec centre, float radius);
// A ring of the given width centred on the circle of `radius`.
Shape ring(Vec centre, float radius, float width);
// Any simple polygon (convex or not), vertices in either winding.
Shape polygon(std::vector<Vec> points);
// A segment of the given width with round caps.
Shape line(Vec a, Vec b, float width);

Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b); // a without b
Shape intersect(Shape a, Shape b);
Shape grow(Shape s, float by); // grows the outline by `by` pixels; negative shrinks
Shape translated(Shape s, Vec by);
Shape rotated(Shape s, Vec pivot, float radians);

// Fills the shape, clipped to the image.
void fill(Image& image, const Shape& shape, const Paint& paint);

// Conveniences over the shapes above.
void fillRect(Image& image, Rect r, float radius, const Paint& paint);
void strokeRect(Image& image, Rect r, float radius, float width, const Paint& paint);
void fillCircle(Image& image, Vec centre, float radius, const Paint& paint);
void strokeCircle(Image& image, Vec centre, float radius, float width, const Paint& paint);
void fillPolygon(Image& image, const std::vector<Vec>& points, const Paint& paint);
void drawLine(Image& image, Vec a, Vec b, float width, const Paint& paint);

} // namespace art
