#include "server/http/rate_limiter.h"

#include <gtest/gtest.h>

namespace {

using server::RateLimiter;
using namespace std::chrono_literals;

TEST(RateLimiter, AllowsABurstThenTheSustainedRate) {
    RateLimiter limiter({.perSecond = 2, .burst = 3});
    const auto t0 = RateLimiter::Clock::time_point() + 1000s;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(limiter.allow("10.0.0.1", t0)) << i;
    }
    EXPECT_FALSE(limiter.allow("10.0.0.1", t0));
    // Half a second gives one more token at 2 per second, not two.
    EXPECT_TRUE(limiter.allow("10.0.0.1", t0 + 500ms));
    EXPECT_FALSE(limiter.allow("10.0.0.1", t0 + 500ms));
    // A long pause refills up to the burst and no further.
    const auto later = t0 + 60s;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(limiter.allow("10.0.0.1", later)) << i;
    }
    EXPECT_FALSE(limiter.allow("10.0.0.1", later));
}

TEST(RateLimiter, CountsEachAddressApart) {
    RateLimiter limiter({.perSecond = 1, .burst = 1});
    const auto t0 = RateLimiter::Clock::time_point() + 1000s;
    EXPECT_TRUE(limiter.allow("a", t0));
    EXPECT_FALSE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("b", t0));
    // Forgetting idle addresses does not hand out more than a fresh bucket would.
    EXPECT_TRUE(limiter.allow("a", t0 + 3600s));
    EXPECT_FALSE(limiter.allow("a", t0 + 3600s));
}

TEST(RateLimiter, ZeroRateMeansNoLimit) {
    RateLimiter limiter({.perSecond = 0, .burst = 0});
    const auto t0 = RateLimiter::Clock::time_point() + 1000s;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(limiter.allow("a", t0));
    }
}

} // namespace
