// A log line that can come many times a second (connections shed at a limit, a database that
// is down): the first is logged at once, those after it within the interval are only counted,
// and the first one after the interval is logged with that count. A flood or an outage costs
// one line an interval, never one line per request. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/engine/log.h"

namespace server {

class RepeatedLog {
public:
    using Clock = std::chrono::steady_clock;

    explicit RepeatedLog(engine::LogLevel level, Clock::duration interval = std::chrono::seconds(1))
        : level_(level), interval_(interval) {}

    // Logs `line` now, or counts it when a line of this log went out less than an interval ago.
    void note(const std::string& line, Clock::time_point now = Clock::now());
    // Every line noted, logged or counted.
    std::int64_t total() const;

private:
    engine::LogLevel level_;
    Clock::duration interval_;
    mutable std::mutex mutex_;
    bool logged_ = false;
    Clock::time_point lastLogged_{};
    std::int64_t unlogged_ = 0;
    std::int64_t total_ = 0;
};

} // namespace server
