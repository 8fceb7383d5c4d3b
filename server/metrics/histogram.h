// A latency histogram that any thread records into without a lock: counts per bucket (each
// bucket counts the values up to its upper bound, as Prometheus histograms do), the count and
// the sum. A scrape reads it while others record, so its numbers may be a value or two apart.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace server {

class Histogram {
public:
    // Upper bounds in seconds, ascending; values above the last land in the open bucket only.
    explicit Histogram(std::vector<double> bounds);
    // Bounds for the times of one step of work on this server: 0.1 ms to 10 s.
    static std::vector<double> latencyBounds();

    void record(double seconds);
    void record(std::chrono::steady_clock::duration d) {
        record(std::chrono::duration<double>(d).count());
    }

    struct Snapshot {
        std::vector<double> bounds;
        std::vector<std::uint64_t> cumulative; // per bound: the values at or below it
        std::uint64_t count = 0;
        double sum = 0;
    };
    Snapshot snapshot() const;

private:
    std::vector<double> bounds_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> buckets_; // one per bound, then the rest
    std::atomic<std::uint64_t> count_{0};
    std::atomic<std::uint64_t> sumNanoseconds_{0};
};

// Records the time from its making to its end into a histogram.
class ScopedTimer {
public:
    explicit ScopedTimer(Histogram& into) : into_(into) {}
    ~ScopedTimer() { into_.record(std::chrono::steady_clock::now() - start_); }
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

private:
    Histogram& into_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace server
