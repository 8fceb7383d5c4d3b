// An installation's rank among the bests of a day window ("BoardUserMax" with day > 0), without
// reading every post of the window. An installation's best in the window that starts on day s
// is its best post of day s or later. Its posts that are the best of all its posts from their
// day on form a short staircase, later steps lower: a window starting on day s takes the first
// step on or after s. So each step stands for the windows starting from the day after the
// step before it up to its own day, and the store keeps, per band of scores, how many steps
// start and end on each day (score_bands.h): the bests of a window above a band are then a
// sum over the days after its start, as for the posts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace server {

// A step: a post (its score and id), the day it was posted, and the first day of the windows
// it is the best of.
struct WindowStep {
    std::int64_t day = 0;
    std::int64_t from = 0;
    double score = 0;
    std::int64_t id = 0;
};

// The first day of the windows of an installation's first step: every window before it.
inline constexpr std::int64_t kEveryEarlierDay = -1'000'000'000;

// Board order: higher score first, the earlier post first among equal scores.
inline bool betterPost(double score, std::int64_t id, double otherScore, std::int64_t otherId) {
    return score != otherScore ? score > otherScore : id < otherId;
}

// What a new post does to an installation's steps (sorted by day).
struct StepChange {
    std::vector<WindowStep> removed;       // steps it is better than, on its day or before
    std::optional<WindowStep> added;       // itself, unless a step on its day or later is better
    std::optional<WindowStep> movedBefore; // the next step, as it was, whose windows now start
    std::int64_t movedFrom = 0;            // on this day (the day after the post's)
};
StepChange stepChangeOf(const std::vector<WindowStep>& steps, double score, std::int64_t id,
                        std::int64_t day);

// An installation's steps from its posts, in any order.
std::vector<WindowStep> stepsOf(std::vector<WindowStep> posts);

} // namespace server
