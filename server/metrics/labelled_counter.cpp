/*
 * One mutex guards the map, so adds and reads from different threads take turns and a snapshot is
 * a consistent copy.
 */
#include "server/metrics/labelled_counter.h"

namespace server {

void LabelledCounter::add(std::string_view label, std::uint64_t n) {
    std::lock_guard lock(mutex_);
    // The map's transparent std::less<> lets a string_view be looked up without building a
    // std::string.
    const auto it = counts_.find(label);
    if (it == counts_.end()) {
        counts_.emplace(std::string(label), n);
    } else {
        it->second += n;
    }
}

std::map<std::string, std::uint64_t> LabelledCounter::snapshot() const {
    std::lock_guard lock(mutex_);
    return {counts_.begin(), counts_.end()};
}

std::uint64_t LabelledCounter::get(std::string_view label) const {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find(label);
    return it == counts_.end() ? 0 : it->second;
}

} // namespace server
