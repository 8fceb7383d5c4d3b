#include "server/http/rate_limiter.h"

#include <algorithm>

namespace server {

bool RateLimiter::allow(const std::string& address, Clock::time_point now) {
    if (!enabled()) {
        return true;
    }
    std::lock_guard lock(mutex_);
    prune(now);
    auto [it, added] = buckets_.try_emplace(address, Bucket{def_.burst, now});
    Bucket& b = it->second;
    if (!added) {
        const double seconds = std::chrono::duration<double>(now - b.last).count();
        b.tokens = std::min(def_.burst, b.tokens + std::max(0.0, seconds) * def_.perSecond);
        b.last = std::max(b.last, now);
    }
    if (b.tokens < 1) {
        return false;
    }
    b.tokens -= 1;
    return true;
}

void RateLimiter::prune(Clock::time_point now) {
    // A bucket refills completely within burst / perSecond seconds; one that has been idle that
    // long is the same as a fresh one and can go.
    const auto idle = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(def_.burst / def_.perSecond + 1));
    if (now - lastPrune_ < idle) {
        return;
    }
    lastPrune_ = now;
    std::erase_if(buckets_, [&](const auto& entry) { return now - entry.second.last > idle; });
}

} // namespace server
