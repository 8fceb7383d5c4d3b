/*
 * Settles exact halves by the parity of the whole part and sends other values through a
 * single-precision step and floor or ceil.
 */
#include "workshop/half_even.h"

#include <cmath>
#include <cstdint>

namespace workshop {
namespace {

bool isOdd(double whole) {
    return (static_cast<std::int64_t>(whole) & 1) != 0;
}

} // namespace

float roundHalfEven(float a) {
    double whole = 0;
    const double fraction = std::modf(static_cast<double>(a), &whole);
    if (a >= 0) {
        if (fraction == 0.5) {
            // 2.5 has the even whole part 2 and stays 2; 3.5 becomes 4.
            return static_cast<float>(isOdd(whole) ? whole + 1 : whole);
        }
        const float sum = a + 0.5f;
        return std::floor(sum);
    }
    if (fraction == -0.5) {
        return static_cast<float>(isOdd(whole) ? whole - 1 : whole);
    }
    const float difference = a - 0.5f;
    return std::ceil(difference);
}

} // namespace workshop
