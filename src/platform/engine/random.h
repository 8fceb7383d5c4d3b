// The one seedable random source of a client. Its rules: ints are drawn from [a, b) with b
// excluded, floats from [a, b] with both bounds included; callers draw x before y. The same
// seed and the same calls give the same numbers on every platform.
#pragma once

#include <cstdint>

#include "platform/engine/math.h"

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }

    void reseed(std::uint64_t seed);

    // An int in [a, b); gives a when b <= a.
    int range(int a, int b);
    // A float in [a, b], both bounds included.
    float range(float a, float b);
    // A float in [0, 1].
    float value();
    // A point inside (or on) the unit circle, uniformly spread.
    Vec2 insideUnitCircle();
    // A uniformly random rotation.
    Quat rotation();

    std::uint32_t next();

private:
    std::uint64_t s_[2] = {};
};

} // namespace engine
