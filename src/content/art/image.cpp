/*
 * Paints anti-aliased shapes into an 8-bit RGBA image in memory. A shape pairs a signed distance
 * function, negative inside, with a bounding rectangle; a paint maps a position to a colour.
 * Shapes can be combined, grown, moved and turned by wrapping their distance functions. Everything
 * ends in fill, which visits the pixels within the bounds, turns distance into coverage and blends
 * through blendPixel. The bounds must enclose the shape, since whatever lies beyond them and a
 * small margin is not drawn.
 */
#include "content/art/image.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace art {

namespace {

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Clamps before rounding, so no value can wrap around: 0.5 gives 127.5 and is stored as 128, and
// 1.2 is stored as 255.
std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f));
}

float length(Vec v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}

Rect unionOf(Rect a, Rect b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Rectangles that do not meet give an inverted result, with x0 above x1 or y0 above y1.
Rect intersectionOf(Rect a, Rect b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Distance from p to the segment ab.
float segmentDistance(Vec p, Vec a, Vec b) {
    Vec ab = b - a;
    float len2 = dot(ab, ab);
    // `t` is the place of the nearest point along the segment, held to its ends. When a and b
    // coincide it stays 0, which avoids dividing by zero and measures to that point.
    float t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return length(p - (a + ab * t));
}

} // namespace

// A new image is fully transparent black. A width or height below 1 returns the default Image
// without pixels.
Image makeImage(int width, int height) {
    Image image;
    if (width < 1 || height < 1) {
        return image;
    }
    image.width = width;
    image.height = height;
    // The casts come before the product, so a large image does not overflow int: 30000 by 30000
    // needs 3.6 billion bytes.
    image.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    return image;
}

Color hex(std::uint32_t rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xff) / 255.0f, static_cast<float>(rgb & 0xff) / 255.0f,
            alpha};
}

// `t` is not clamped, so a value outside 0 to 1 runs past the two colours; the gradients clamp it
// first.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Color lighten(Color c, float t) {
    // Mixing with opaque white would also raise the alpha, for example from 0.5 to 0.75 at t =
    // 0.5, so the original alpha is put back.
    return withAlpha(mix(c, Color{1, 1, 1, 1}, t), c.a);
}

Color darken(Color c, float t) {
    return withAlpha(mix(c, Color{0, 0, 0, 1}, t), c.a);
}

Color withAlpha(Color c, float alpha) {
    c.a = alpha;
    return c;
}

// Outside the image everything reads as transparent, so callers may sample across the edges.
Color pixelAt(const Image& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return {0, 0, 0, 0};
    }
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Draws the colour over the pixel, with colours stored unmultiplied by alpha. Positions outside
// the image are ignored.
void blendPixel(Image& image, int x, int y, Color c, float coverage) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return;
    }
    float sa = clamp01(c.a) * clamp01(coverage);
    // Besides saving work, this keeps `oa` above zero for the division below.
    if (sa <= 0) {
        return;
    }
    std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    float da = p[3] / 255.0f;
    float keep = da * (1 - sa);
    float oa = sa + keep;
    // Each side is weighted by its share of the final alpha. White at alpha 0.5 over opaque black
    // has sa 0.5, keep 0.5 and oa 1, giving 0.5, stored as 128. Over a transparent pixel keep is
    // 0, so the source colour arrives undimmed.
    auto channel = [&](float s, std::uint8_t d) { return (s * sa + (d / 255.0f) * keep) / oa; };
    p[0] = toByte(channel(c.r, p[0]));
    p[1] = toByte(channel(c.g, p[1]));
    p[2] = toByte(channel(c.b, p[2]));
    p[3] = toByte(oa);
}

// Positive angles turn the x axis towards the y axis: (1, 0) by a quarter turn becomes (0, 1).
Vec rotate(Vec v, float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A negative amount enlarges the rectangle, which grow and strokeRect rely on.
Rect inset(Rect r, float by) {
    return {r.x0 + by, r.y0 + by, r.x1 - by, r.y1 - by};
}

Paint Paint::solid(Color c) {
    return {[c](Vec) { return c; }};
}

// Projects the point onto the axis from p0 to p1; before p0 the colour is c0, beyond p1 it is c1.
// With equal points the floor on the squared length prevents a division by zero and the result is
// c0 everywhere.
Paint Paint::linear(Vec p0, Color c0, Vec p1, Color c1) {
    Vec axis = p1 - p0;
    float len2 = std::max(dot(axis, axis), 1e-6f);
    return {[=](Vec p) { return mix(c0, c1, clamp01(dot(p - p0, axis) / len2)); }};
}

Paint Paint::radial(Vec centre, float radius, Color inner, Color outer) {
    float r = std::max(radius, 1e-3f);
    return {[=](Vec p) { return mix(inner, outer, clamp01(length(p - centre) / r)); }};
}

Shape roundRect(Rect r, float radius) {
    float hw = (r.x1 - r.x0) * 0.5f, hh = (r.y1 - r.y0) * 0.5f;
    // Half the shorter side is the largest radius that fits. The rectangle must not be inverted,
    // because std::clamp needs an upper limit no lower than 0.
    float rad = std::clamp(radius, 0.0f, std::min(hw, hh));
    Vec c{(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f};
    return {[=](Vec p) {
                // Distances are taken to an inner box shrunk by the radius, which is then
                // subtracted. For a 10 by 10 square with radius 2, the centre has qx = qy = -3 and
                // gives -5, while the corner has qx = qy = 2 and gives 2.83 - 2 = 0.83, outside
                // the rounding.
                float qx = std::abs(p.x - c.x) - (hw - rad);
                float qy = std::abs(p.y - c.y) - (hh - rad);
                float outside = length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
                return outside + std::min(std::max(qx, qy), 0.0f) - rad;
            },
            r};
}

Shape circle(Vec centre, float radius) {
    return {[=](Vec p) { return length(p - centre) - radius; },
            {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius}};
}

// The width is split evenly about the radius: radius 10 and width 4 cover distances 8 to 12 from
// the centre.
Shape ring(Vec centre, float radius, float width) {
    float half = width * 0.5f;
    float outer = radius + half;
    return {[=](Vec p) { return std::abs(length(p - centre) - radius) - half; },
            {centre.x - outer, centre.y - outer, centre.x + outer, centre.y + outer}};
}

Shape polygon(std::vector<Vec> points) {
    Rect bounds{0, 0, 0, 0};
    if (!points.empty()) {
        // Starts from the first point; starting from zeros would stretch the bounds to the origin.
        bounds = {points[0].x, points[0].y, points[0].x, points[0].y};
        for (Vec p : points) {
            bounds = unionOf(bounds, {p.x, p.y, p.x, p.y});
        }
    }
    return {[pts = std::move(points)](Vec p) {
                if (pts.size() < 3) {
                    // Fewer than three points enclose nothing, so the distance is made too large
                    // for any coverage.
                    return 1e9f;
                }
                float nearest = 1e9f;
                bool inside = false;
                // `j` trails `i` and begins at the last point, which closes the outline without
                // repeating the first. A horizontal edge never passes the crossing test, so its
                // division cannot be by zero. Where an outline overlaps itself, areas crossed an
                // even number of times stay empty.
                for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                    Vec a = pts[j], b = pts[i];
                    nearest = std::min(nearest, segmentDistance(p, a, b));
                    // Even-odd crossing test along +x.
                    if ((a.y > p.y) != (b.y > p.y) &&
                        p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) {
                        inside = !inside;
                    }
                }
                return inside ? -nearest : nearest;
            },
            bounds};
}

Shape line(Vec a, Vec b, float width) {
    float half = width * 0.5f;
    // Distance to a segment gives the line round ends, and turns equal end points into a disc.
    return {[=](Vec p) { return segmentDistance(p, a, b) - half; },
            {std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::max(a.x, b.x) + half,
             std::max(a.y, b.y) + half}};
}

Shape unite(Shape a, Shape b) {
    Rect bounds = unionOf(a.bounds, b.bounds);
    return {[da = std::move(a.distance), db = std::move(b.distance)](Vec p) {
                return std::min(da(p), db(p));
            },
            bounds};
}

Shape subtract(Shape a, Shape b) {
    // Cutting away never adds area, so the bounds of `a` are enough.
    Rect bounds = a.bounds;
    return {[da = std::move(a.distance), db = std::move(b.distance)](Vec p) {
                return std::max(da(p), -db(p));
            },
            bounds};
}

Shape intersect(Shape a, Shape b) {
    Rect bounds = intersectionOf(a.bounds, b.bounds);
    return {[da = std::move(a.distance), db = std::move(b.distance)](Vec p) {
                return std::max(da(p), db(p));
            },
            bounds};
}

Shape grow(Shape s, float by) {
    // Only growth widens the bounds; a negative amount shrinks the shape and leaves them larger
    // than needed, which costs only extra pixel visits.
    Rect bounds = inset(s.bounds, -std::max(by, 0.0f));
    return {[d = std::move(s.distance), by](Vec p) { return d(p) - by; }, bounds};
}

Shape translated(Shape s, Vec by) {
    Rect b = s.bounds;
    // The query point moves the opposite way, which has the effect of moving the shape.
    return {[d = std::move(s.distance), by](Vec p) { return d(p - by); },
            {b.x0 + by.x, b.y0 + by.y, b.x1 + by.x, b.y1 + by.y}};
}

Shape rotated(Shape s, Vec pivot, float radians) {
    Rect b = s.bounds;
    // Begins inside out, so the first corner replaces it entirely. A 10 by 2 box turned a quarter
    // about its centre ends up with bounds of 2 by 10.
    Rect bounds{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec corner : {Vec{b.x0, b.y0}, Vec{b.x1, b.y0}, Vec{b.x0, b.y1}, Vec{b.x1, b.y1}}) {
        Vec q = pivot + rotate(corner - pivot, radians);
        bounds = unionOf(bounds, {q.x, q.y, q.x, q.y});
    }
    return {[d = std::move(s.distance), pivot, radians](Vec p) {
                // Turns the point back by the same angle and asks the unrotated shape.
                return d(pivot + rotate(p - pivot, -radians));
            },
            bounds};
}

void fill(Image& image, const Shape& shape, const Paint& paint) {
    // One pixel of margin: the edge ramp reaches half a pixel outside the bounds.
    int x0 = std::max(0, static_cast<int>(std::floor(shape.bounds.x0)) - 1);
    int y0 = std::max(0, static_cast<int>(std::floor(shape.bounds.y0)) - 1);
    int x1 = std::min(image.width, static_cast<int>(std::ceil(shape.bounds.x1)) + 1);
    int y1 = std::min(image.height, static_cast<int>(std::ceil(shape.bounds.y1)) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Samples at the pixel's centre, half a unit in from its corner.
            Vec p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            // Makes an edge one pixel wide: distance 0 gives half coverage, -0.5 or less gives
            // full and 0.5 or more gives none. This takes distances to be in pixels.
            float coverage = clamp01(0.5f - shape.distance(p));
            if (coverage > 0) {
                blendPixel(image, x, y, paint.at(p), coverage);
            }
        }
    }
}

void fillRect(Image& image, Rect r, float radius, const Paint& paint) {
    fill(image, roundRect(r, radius), paint);
}

void strokeRect(Image& image, Rect r, float radius, float width, const Paint& paint) {
    Shape outline = roundRect(r, radius);
    float half = width * 0.5f;
    fill(image,
         {[d = std::move(outline.distance), half](Vec p) { return std::abs(d(p)) - half; },
          inset(r, -half)},
         paint);
}

void fillCircle(Image& image, Vec centre, float radius, const Paint& paint) {
    fill(image, circle(centre, radius), paint);
}

void strokeCircle(Image& image, Vec centre, float radius, float width, const Paint& paint) {
    fill(image, ring(centre, radius, width), paint);
}

void fillPolygon(Image& image, const std::vector<Vec>& points, const Paint& paint) {
    fill(image, polygon(points), paint);
}

void drawLine(Image& image, Vec a, Vec b, float width, const Paint& paint) {
    fill(image, line(a, b, width), paint);
}

} // namespace art
