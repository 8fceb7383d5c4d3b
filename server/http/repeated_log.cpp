/*
 * Decides under the mutex whether a line is printed or only counted, and prints after releasing
 * it, so that a slow log write does not hold up other threads.
 */
#include "server/http/repeated_log.h"

#include <cstdio>

namespace server {

void RepeatedLog::note(const std::string& line, Clock::time_point now) {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        ++total_;
        // Counted lines leave lastLogged_ alone, so a steady flood still prints once an interval.
        if (logged_ && now - lastLogged_ < interval_) {
            ++unlogged_;
            return;
        }
        text = line;
        if (unlogged_ > 0) {
            const double seconds = std::chrono::duration<double>(now - lastLogged_).count();
            char since[32];
            std::snprintf(since, sizeof since, "%.1f", seconds);
            text += " (" + std::to_string(unlogged_) + " more like it in the last " + since + " s)";
        }
        logged_ = true;
        lastLogged_ = now;
        unlogged_ = 0;
    }
    engine::logLine(level_, text);
}

std::int64_t RepeatedLog::total() const {
    std::lock_guard lock(mutex_);
    return total_;
}

} // namespace server
