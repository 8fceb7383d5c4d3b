// What the engine's own lists and queues share (used inside src/platform/engine only): the
// order of queues by due time, the tolerance of "due" tests, and when a list with holes is
// squeezed.
#pragma once

#include <cstddef>

namespace engine::queue_rules {

// Tolerance for "due" tests on accumulated game time.
constexpr double kTimeEpsilon = 1e-6;

// Heap order: the top is the earliest due, ties broken by the order of the requests (seq).
constexpr auto later = [](const auto& a, const auto& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
};

// A list whose removals leave holes (nullptr, or entries marked done) is squeezed once holes
// make up half of it (and there are a few), so that removing many at once costs time in
// proportion to how many go.
inline bool worthCompacting(std::size_t holes, std::size_t size) {
    return holes >= 32 && holes * 2 >= size;
}

} // namespace engine::queue_rules
