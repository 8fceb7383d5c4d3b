/*
 * Works out each wait afresh from the failure count, so that count is all reset() has to clear.
 */
#include "scenes/reconnect_backoff.h"

#include <algorithm>

#include "balance/balance.h"

namespace scenes {

ReconnectBackoff::ReconnectBackoff(std::uint64_t seed) : random_(seed) {}

float ReconnectBackoff::nextWait() {
    using namespace balance::reconnect;
    float wait = kFirstWaitSeconds;
    // Stops doubling once the longest wait is reached, so a long run of failures cannot overflow
    // the float; the min below trims the last overshoot.
    for (int i = 0; i < failures_ && wait < kLongestWaitSeconds; ++i) {
        wait *= 2;
    }
    wait = std::min(wait, kLongestWaitSeconds);
    ++failures_;
    return wait * (1 - random_.range(0.0f, kJitter));
}

} // namespace scenes
