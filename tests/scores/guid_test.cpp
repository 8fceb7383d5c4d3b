/*
 * Draws 200 identifiers and checks the length, dash positions and lowercase hex digits of each,
 * then that no two were equal.
 */
#include "scores/guid.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(Guid, IsAFreshLowercaseVersion4Text) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string g = leaderboard::newGuidText();
        ASSERT_EQ(g.size(), 36u) << g;
        for (std::size_t k = 0; k < g.size(); ++k) {
            const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
            if (dash) {
                ASSERT_EQ(g[k], '-') << g;
            } else {
                ASSERT_TRUE((g[k] >= '0' && g[k] <= '9') || (g[k] >= 'a' && g[k] <= 'f')) << g;
            }
        }
        // Index 14 opens the third group and holds the version; index 19 opens the fourth and
        // holds the variant.
        EXPECT_EQ(g[14], '4') << g;
        EXPECT_NE(std::string("89ab").find(g[19]), std::string::npos) << g;
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 200u);
}

} // namespace
