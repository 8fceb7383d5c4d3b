// Adding to a score or counter stops at either end of the int range.
#include <gtest/gtest.h>

#include <limits>

#include "hero/saturating_add.h"

namespace {

TEST(SaturatingAdd, StopsAtEitherEndOfTheIntRangeAndAddsExactlyInside) {
    constexpr int kTop = std::numeric_limits<int>::max();
    constexpr int kBottom = std::numeric_limits<int>::min();
    struct Case {
        int value, add, want;
    };
    // Each end is tried exactly at the limit and one past it: kTop - 10 plus 10 lands on kTop,
    // while kTop - 9 plus 10 would be one over and stays at kTop. Opposite signs can't overflow,
    // so kBottom plus kTop is exactly -1.
    const Case cases[] = {
        {0, 10, 10},
        {-7, 5, -2},
        {kTop - 10, 10, kTop},
        {kTop - 9, 10, kTop},
        {kTop, 1, kTop},
        {kTop, kTop, kTop},
        {kBottom + 5, -5, kBottom},
        {kBottom + 4, -5, kBottom},
        {kBottom, kTop, -1},
        {kTop, kBottom, -1},
        {kBottom, 0, kBottom},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(saturatingAdd(k.value, k.add), k.want) << k.value << " + " << k.add;
    }
}

} // namespace
