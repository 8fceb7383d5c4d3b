// The waits between the lobby's attempts: 0.5 s doubling up to 5 s, each drawn up to a quarter
// shorter and never longer, the first again after a connection; different clients draw
// different waits.
#include <gtest/gtest.h>

#include <set>

#include "balance/balance.h"
#include "scenes/reconnect_backoff.h"

namespace {

TEST(ReconnectBackoff, WaitsDoubleFromHalfASecondToFiveAndNeverExceedTheirStep) {
    using namespace balance::reconnect;
    ASSERT_EQ(kFirstWaitSeconds, 0.5f);
    ASSERT_EQ(kLongestWaitSeconds, 5.0f);
    const float steps[] = {0.5f, 1, 2, 4, 5, 5, 5, 5, 5, 5, 5, 5};
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        SCOPED_TRACE(seed);
        scenes::ReconnectBackoff backoff(seed);
        for (int round = 0; round < 2; ++round) {
            for (const float step : steps) {
                const float wait = backoff.nextWait();
                EXPECT_LE(wait, step);
                EXPECT_GE(wait, step * (1 - kJitter));
            }
            EXPECT_EQ(backoff.failures(), 12);
            backoff.reset(); // a connection was made: the waits start over
            EXPECT_EQ(backoff.failures(), 0);
        }
    }
}

TEST(ReconnectBackoff, ClientsDroppedTogetherDrawDifferentWaits) {
    std::set<float> firstWaits;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        scenes::ReconnectBackoff backoff(seed);
        firstWaits.insert(backoff.nextWait());
    }
    EXPECT_GT(firstWaits.size(), 15u);
}

} // namespace
