// An installation's window steps: made one post at a time as the store makes them, they are
// the steps made at once from all the posts, whatever order the posts' days came in.
#include "server/scores/window_bests.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace server;

std::string text(const std::vector<WindowStep>& steps) {
    std::string out;
    for (const WindowStep& s : steps) {
        out += std::to_string(s.from) + ".." + std::to_string(s.day) + ":" +
               std::to_string(s.score) + "#" + std::to_string(s.id) + " ";
    }
    return out;
}

// The steps after a post, from the change it makes.
std::vector<WindowStep> afterChange(std::vector<WindowStep> steps, const StepChange& change) {
    std::erase_if(steps, [&](const WindowStep& s) {
        for (const WindowStep& r : change.removed) {
            if (r.day == s.day && r.id == s.id) {
                return true;
            }
        }
        return false;
    });
    for (WindowStep& s : steps) {
        if (change.movedBefore && s.id == change.movedBefore->id) {
            s.from = change.movedFrom;
        }
    }
    if (change.added) {
        steps.push_back(*change.added);
    }
    std::sort(steps.begin(), steps.end(),
              [](const WindowStep& a, const WindowStep& b) { return a.day < b.day; });
    return steps;
}

TEST(WindowBests, StepsMadePostByPostAreTheStepsOfAllThePosts) {
    std::mt19937 random(3);
    for (int run = 0; run < 200; ++run) {
        std::vector<WindowStep> posts, steps;
        const int count = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) {
            // Days mostly in order, sometimes earlier (another server's clock); many ties.
            const std::int64_t day =
                100 + i / 3 - static_cast<std::int64_t>(random() % 4 == 0 ? random() % 5 : 0);
            const WindowStep p{day, 0, static_cast<double>(random() % 12), i + 1};
            posts.push_back(p);
            steps = afterChange(steps, stepChangeOf(steps, p.score, p.id, p.day));
            ASSERT_EQ(text(steps), text(stepsOf(posts))) << "run " << run << ", post " << i;
        }
    }
}

TEST(WindowBests, AWindowTakesTheFirstStepOnOrAfterItsFirstDay) {
    // Posts: 50 on day 1, 30 on day 3, 40 on day 4, 10 on day 6.
    const auto steps = stepsOf({{1, 0, 50, 1}, {3, 0, 30, 2}, {4, 0, 40, 3}, {6, 0, 10, 4}});
    ASSERT_EQ(text(steps), text({{1, kEveryEarlierDay, 50, 1}, {4, 2, 40, 3}, {6, 5, 10, 4}}));
    // A post better than all: the only step, for every window up to its day.
    const StepChange best = stepChangeOf(steps, 60, 5, 6);
    EXPECT_EQ(best.removed.size(), 3u);
    ASSERT_TRUE(best.added);
    EXPECT_EQ(best.added->from, kEveryEarlierDay);
    // A post below a later step is the best of no window.
    EXPECT_FALSE(stepChangeOf(steps, 35, 6, 3).added);
    // A post between two steps: windows from day 5 up to its day are its own, the next step
    // keeps the windows after it.
    const StepChange between = stepChangeOf(steps, 20, 7, 5);
    ASSERT_TRUE(between.added);
    EXPECT_EQ(between.added->from, 5);
    ASSERT_TRUE(between.movedBefore);
    EXPECT_EQ(between.movedBefore->id, 4);
    EXPECT_EQ(between.movedFrom, 6);
}

} // namespace
