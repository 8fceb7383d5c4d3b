// The waits between the lobby's attempts to reach a room server that does not answer: the
// first is balance::reconnect::kFirstWaitSeconds, each later one twice the one before up to
// kLongestWaitSeconds, and each is drawn up to kJitter of itself shorter (never longer, so
// the longest wait bounds how late a player comes back after the server's return). The
// draws come from a random source of the backoff's own: the game's stream, which replays a
// seeded match, is never touched.
#pragma once

#include <cstdint>

#include "platform/engine/random.h"

namespace scenes {

class ReconnectBackoff {
public:
    explicit ReconnectBackoff(std::uint64_t seed);

    // The wait before the next attempt, in seconds; each call is one more failure.
    float nextWait();
    // A connection was made (or a new one begins, as after a change of region): the next
    // wait is the first one again.
    void reset() { failures_ = 0; }
    int failures() const { return failures_; }

private:
    engine::Random random_;
    int failures_ = 0;
};

} // namespace scenes
