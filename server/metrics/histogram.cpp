/*
 * Each recorded value goes into one bucket, and relaxed atomic adds keep the bucket, the count and
 * the sum apart. snapshot() then turns the bucket counts into running totals.
 */
#include "server/metrics/histogram.h"

#include <algorithm>
#include <cmath>

namespace server {

// bounds_ is declared before buckets_, so it is filled by the time its size sets the array's
// length. The array starts at zero.
Histogram::Histogram(std::vector<double> bounds)
    : bounds_(std::move(bounds)),
      buckets_(std::make_unique<std::atomic<std::uint64_t>[]>(bounds_.size() + 1)) {}

std::vector<double> Histogram::latencyBounds() {
    return {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
            0.05,   0.1,     0.25,   0.5,   1,      2.5,   5,    10};
}

void Histogram::record(double seconds) {
    if (!(seconds >= 0)) {
        seconds = 0; // a clock step backwards, or NaN
    }
    // A value equal to a bound counts in that bound's bucket: with latencyBounds(), 0.001 gives
    // index 3, and 20 gives index 16, the open bucket.
    const auto at = std::lower_bound(bounds_.begin(), bounds_.end(), seconds) - bounds_.begin();
    buckets_[static_cast<std::size_t>(at)].fetch_add(1, std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_relaxed);
    sumNanoseconds_.fetch_add(static_cast<std::uint64_t>(std::llround(seconds * 1e9)),
                              std::memory_order_relaxed);
}

Histogram::Snapshot Histogram::snapshot() const {
    Snapshot s;
    s.bounds = bounds_;
    std::uint64_t running = 0;
    for (std::size_t i = 0; i < bounds_.size(); ++i) {
        running += buckets_[i].load(std::memory_order_relaxed);
        s.cumulative.push_back(running);
    }
    running += buckets_[bounds_.size()].load(std::memory_order_relaxed);
    // The count is the buckets' own total, so that the open bucket never reads below the last.
    s.count = running;
    s.sum = static_cast<double>(sumNanoseconds_.load(std::memory_order_relaxed)) / 1e9;
    return s;
}

} // namespace server
