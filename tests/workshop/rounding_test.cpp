// The rounding that snaps the workshop's marker to whole cells.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "workshop/half_even.h"

namespace {

TEST(WorkshopRounding, NearestWholeNumberWithHalvesToTheEvenNeighbour) {
    struct Case {
        float in, out;
    };
    const float belowHalf = std::nextafter(0.5f, 0.0f); // 0.49999997
    const Case cases[] =
        {
            {2.5f, 2}, {3.5f, 4},  {-2.5f, -2}, {-3.5f, -4},    {0.5f, 0},
            {1.5f, 2}, {2.4f, 2},  {2.6f, 3},   {-2.4f, -2},    {-2.6f, -3},
            {0, 0},    {-0.0f, 0}, {-0.5f, 0},  {-1.5f, -2},    {7, 7},
            {-7, -7},  {1.03f, 1}, {3.125f, 3}, {belowHalf, 1}, // its sum with 0.5 rounds up to 1
                                                                // in single precision
        };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.in);
        EXPECT_EQ(workshop::roundHalfEven(k.in), k.out);
    }
    EXPECT_FLOAT_EQ(belowHalf, 0.49999997f);
}

} // namespace
