#include "platform/engine/math.h"

namespace engine {

Quat Quat::fromEuler(float xDeg, float yDeg, float zDeg) {
    const Quat qx{std::sin(xDeg * kDegToRad * 0.5f), 0, 0, std::cos(xDeg * kDegToRad * 0.5f)};
    const Quat qy{0, std::sin(yDeg * kDegToRad * 0.5f), 0, std::cos(yDeg * kDegToRad * 0.5f)};
    const Quat qz = fromZ(zDeg);
    return (qy * qx * qz).normalized();
}

float Quat::zDegrees() const {
    const Vec3 r = rotate({1, 0, 0});
    float a = std::atan2(r.y, r.x) * kRadToDeg;
    if (a < 0) {
        a += 360.0f;
    }
    return a >= 360.0f ? 0.0f : a;
}

Quat nlerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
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
