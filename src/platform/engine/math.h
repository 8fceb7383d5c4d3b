// Vectors and rotations of the engine. Positions are 3D (z is kept but the game is played in
// the x-y plane); rotations are unit quaternions; angles are degrees about z unless noted.
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

inline constexpr float kRadToDeg = 57.29578f;
inline constexpr float kDegToRad = 1.0f / 57.29578f;

struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec2&) const = default;

    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float lengthSquared() const { return x * x + y * y; }
};

inline constexpr float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline constexpr float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr explicit Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec3&) const = default;

    constexpr Vec2 xy() const { return {x, y}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float lengthSquared() const { return x * x + y * y + z * z; }
};

inline constexpr Vec3 scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}
inline constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Linear interpolation with the fraction clamped to [0, 1].
inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

// Moves from `from` towards `to` by at most `maxDelta`; lands on `to` when it is that close;
// a negative `maxDelta` moves away.
inline Vec3 moveTowards(Vec3 from, Vec3 to, float maxDelta) {
    const Vec3 d = to - from;
    const float len = d.length();
    if (len <= maxDelta || len == 0.0f) {
        return to;
    }
    return from + d / len * maxDelta;
}

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {}; }

    // Rotation about the z axis by `degrees` (counter-clockwise seen from +z).
    static Quat fromZ(float degrees) {
        const float h = degrees * kDegToRad * 0.5f;
        return {0, 0, std::sin(h), std::cos(h)};
    }

    // Rotation by Euler angles in degrees, applied z, then x, then y.
    static Quat fromEuler(float xDeg, float yDeg, float zDeg);

    constexpr Quat operator*(Quat o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    constexpr bool operator==(const Quat&) const = default;

    constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
    Quat normalized() const {
        const float n = std::sqrt(x * x + y * y + z * z + w * w);
        if (n < 1e-12f) {
            return identity();
        }
        return {x / n, y / n, z / n, w / n};
    }

    Vec3 rotate(Vec3 v) const {
        const Vec3 u{x, y, z};
        const Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }

    // The angle about z in degrees, in [0, 360), for rotations about z.
    float zDegrees() const;
    // Euler angles in degrees, each in [0, 360), that fromEuler turns back into this rotation;
    // at x = 90 or 270 (where z and y turn about the same axis) z is 0.
    Vec3 eulerAngles() const;
};

inline constexpr float dot(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Normalised linear interpolation along the shorter way, fraction clamped to [0, 1].
Quat nlerp(Quat a, Quat b, float t);
// Spherical interpolation along the shorter way, fraction clamped to [0, 1].
Quat slerp(Quat a, Quat b, float t);

} // namespace engine
