/*
 * Builds rotations from Euler angles, reads the angles back and blends between two rotations.
 * eulerAngles relies on the multiplication order in fromEuler, so the two must change together.
 * slerp hands nearly equal rotations to nlerp.
 */
#include "platform/engine/math.h"

namespace engine {

Quat Quat::fromEuler(float xDeg, float yDeg, float zDeg) {
    const Quat qx{std::sin(xDeg * kDegToRad * 0.5f), 0, 0, std::cos(xDeg * kDegToRad * 0.5f)};
    const Quat qy{0, std::sin(yDeg * kDegToRad * 0.5f), 0, std::cos(yDeg * kDegToRad * 0.5f)};
    const Quat qz = fromZ(zDeg);
    return (qy * qx * qz).normalized();
}

float Quat::zDegrees() const {
    // The angle is read from where the x axis lands; atan2 gives -90 for a quarter turn clockwise,
    // which becomes 270.
    const Vec3 r = rotate({1, 0, 0});
    float a = std::atan2(r.y, r.x) * kRadToDeg;
    if (a < 0) {
        a += 360.0f;
    }
    return a >= 360.0f ? 0.0f : a;
}

namespace {

float wrapDegrees(float radians) {
    float a = radians * kRadToDeg;
    if (a < 0) {
        a += 360.0f;
    }
    // A tiny negative angle plus 360 can round to exactly 360, which would fall outside [0, 360).
    return a >= 360.0f ? 0.0f : a;
}

} // namespace

// fromEuler is Ry * Rx * Rz: its matrix has -sin(x) in row 1, column 2, cos(x) sin(z) and
// cos(x) cos(z) in row 1, columns 0 and 1, and sin(y) cos(x), cos(y) cos(x) in column 2, rows
// 0 and 2.
Vec3 Quat::eulerAngles() const {
    const Quat q = normalized();
    const float r02 = 2 * (q.x * q.z + q.w * q.y);
    const float r10 = 2 * (q.x * q.y + q.w * q.z);
    const float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    const float r12 = 2 * (q.y * q.z - q.w * q.x);
    const float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    // Rounding can push the sine just past 1, where asin gives NaN.
    const float sinX = std::clamp(-r12, -1.0f, 1.0f);
    const float x = std::asin(sinX);
    // Within about 0.26 degrees of x = 90 or 270, cos(x) nearly vanishes and the usual terms carry
    // mostly rounding noise. The whole remaining turn goes to y, read from column 0.
    if (std::abs(sinX) > 0.99999f) {
        const float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        const float r20 = 2 * (q.x * q.z - q.w * q.y);
        return {wrapDegrees(x), wrapDegrees(std::atan2(-r20, r00)), 0};
    }
    return {wrapDegrees(x), wrapDegrees(std::atan2(r02, r22)), wrapDegrees(std::atan2(r10, r11))};
}

Quat nlerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // q and -q are the same rotation; flipping one takes the shorter way.
    if (dot(a, b) < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t}
        .normalized();
}

Quat slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float c = dot(a, b);
    if (c < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        c = -c;
    }
    // Close to c = 1 the sine below nears zero and the division loses precision.
    if (c > 0.9995f) {
        return nlerp(a, b, t);
    }
    const float angle = std::acos(std::clamp(c, -1.0f, 1.0f));
    const float s = std::sin(angle);
    const float wa = std::sin((1 - t) * angle) / s;
    const float wb = std::sin(t * angle) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

} // namespace engine
