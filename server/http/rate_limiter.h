// A per-address token bucket: each address may make `burst` requests at once and then
// `perSecond` more every second. Thread-safe. Addresses not seen for a while are forgotten,
// so that the table stays small under a scan of many addresses.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

struct RateLimitDef {
    double perSecond = 5; // 0 or below: no limit
    double burst = 20;
};

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(RateLimitDef def = {}) : def_(def) {}

    // True when the request may go on; false when the address is over its limit.
    bool allow(const std::string& address, Clock::time_point now = Clock::now());
    bool enabled() const { return def_.perSecond > 0; }

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    void prune(Clock::time_point now);

    RateLimitDef def_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastPrune_{};
};

} // namespace server
