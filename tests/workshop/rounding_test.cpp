// The rounding that snaps the workshop's marker to whole cells.
#include <gtest/gtest.h>

#include "workshop/half_even.h"

namespace {

TEST(WorkshopRounding, NearestWholeNumberWithHalvesToTheEvenNeighbour) {
    struct Case {
        float in, out;
    };
    // The float just below one half, 0.49999997: its sum with 0.5 rounds up to 1 in single
    // precision.
    const float belowHalf = 0x1.fffffep-2f;
    const Case cases[] = {
        {2.5f, 2}, {3.5f, 4},   {-2.5f, -2}, {-3.5f, -4}, {0.5f, 0},      {1.5f, 2},  {2.4f, 2},
        {2.6f, 3}, {-2.4f, -2}, {-2.6f, -3}, {0, 0},      {-0.0f, 0},     {-0.5f, 0}, {-1.5f, -2},
        {7, 7},    {-7, -7},    {1.03f, 1},  {3.125f, 3}, {belowHalf, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.in);
        EXPECT_EQ(workshop::roundHalfEven(k.in), k.out);
    }
}

} // namespace
