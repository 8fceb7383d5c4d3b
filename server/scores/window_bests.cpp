#include "server/scores/window_bests.h"

#include <algorithm>

namespace server {

StepChange stepChangeOf(const std::vector<WindowStep>& steps, double score, std::int64_t id,
                        std::int64_t day) {
    StepChange change;
    // The first step on the post's day or later is the best of them: if it is better, the post
    // is the best of no window.
    const auto first = std::find_if(steps.begin(), steps.end(),
                                    [day](const WindowStep& s) { return s.day >= day; });
    if (first != steps.end() && betterPost(first->score, first->id, score, id)) {
        return change;
    }
    // Steps on its day or before that it is better than: the last ones before it (later steps
    // are lower), and one on its very day.
    auto end = first;
    if (end != steps.end() && end->day == day) {
        ++end;
    }
    auto begin = first;
    while (begin != steps.begin() &&
           betterPost(score, id, std::prev(begin)->score, std::prev(begin)->id)) {
        --begin;
    }
    change.removed.assign(begin, end);
    WindowStep added{day, kEveryEarlierDay, score, id};
    if (begin != steps.begin()) {
        added.from = std::prev(begin)->day + 1;
    }
    change.added = added;
    if (end != steps.end()) {
        change.movedBefore = *end;
        change.movedFrom = day + 1;
    }
    return change;
}

std::vector<WindowStep> stepsOf(std::vector<WindowStep> posts) {
    // From the latest day back: a post is a step when it is better than every later post.
    std::sort(posts.begin(), posts.end(), [](const WindowStep& a, const WindowStep& b) {
        return a.day != b.day ? a.day > b.day : betterPost(a.score, a.id, b.score, b.id);
    });
    std::vector<WindowStep> steps;
    for (const WindowStep& p : posts) {
        if (steps.empty() || betterPost(p.score, p.id, steps.back().score, steps.back().id)) {
            if (!steps.empty() && steps.back().day == p.day) {
                continue; // the day's best came first
            }
            steps.push_back(p);
        }
    }
    std::reverse(steps.begin(), steps.end());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].from = i == 0 ? kEveryEarlierDay : steps[i - 1].day + 1;
    }
    return steps;
}

} // namespace server
