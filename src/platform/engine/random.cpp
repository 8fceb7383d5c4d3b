/*
 * Draws repeatable pseudo-random numbers. A seed is spread over two 64-bit state words, next()
 * steps them and gives 32 bits, and the int, float, point and rotation draws are built on it. A
 * draw moves the shared state on, so adding, dropping or reordering one changes the numbers that
 * follow.
 */
#include "platform/engine/random.h"

#include <cmath>

namespace engine {
namespace {

std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

void Random::reseed(std::uint64_t seed) {
    s_[0] = splitmix(seed);
    s_[1] = splitmix(seed);
    // With both words zero, next() would give 0 for ever.
    if (s_[0] == 0 && s_[1] == 0) {
        s_[0] = 1;
    }
}

// xorshift128+: small, fast and identical everywhere; the upper half is the better one.
std::uint32_t Random::next() {
    std::uint64_t a = s_[0];
    const std::uint64_t b = s_[1];
    s_[0] = b;
    a ^= a << 23;
    s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
    return static_cast<std::uint32_t>((s_[1] + b) >> 32);
}

int Random::range(int a, int b) {
    // An empty range returns without calling next(), so the sequence stays where it was.
    if (b <= a) {
        return a;
    }
    // Widened before subtracting, since b - a can overflow an int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    // Lemire's multiply-shift with rejection: unbiased.
    std::uint64_t m = static_cast<std::uint64_t>(next()) * span;
    std::uint32_t low = static_cast<std::uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span: for span 6 it is 4, so a low half of 0 to 3 is drawn again, and
        // one int may use up several next() calls.
        const std::uint32_t threshold = static_cast<std::uint32_t>((0x100000000ull - span) % span);
        while (low < threshold) {
            m = static_cast<std::uint64_t>(next()) * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(a + static_cast<std::int64_t>(m >> 32));
}

float Random::value() {
    return static_cast<float>(static_cast<double>(next()) / 4294967295.0);
}

float Random::range(float a, float b) {
    return static_cast<float>(a + (static_cast<double>(b) - a) * value());
}

Vec2 Random::insideUnitCircle() {
    const float angle = value() * 6.2831853f;
    // Area grows with the square of the radius; without the root, points would crowd the centre.
    const float r = std::sqrt(value());
    return {std::cos(angle) * r, std::sin(angle) * r};
}

Quat Random::rotation() {
    // Shoemake's uniform quaternion.
    const double u1 = value(), u2 = value() * 6.283185307179586, u3 = value() * 6.283185307179586;
    const double a = std::sqrt(1 - u1), b = std::sqrt(u1);
    return Quat{static_cast<float>(a * std::sin(u2)), static_cast<float>(a * std::cos(u2)),
                static_cast<float>(b * std::sin(u3)), static_cast<float>(b * std::cos(u3))}
        .normalized();
}

} // namespace engine
