// Counts by a label's value (refusals by rule, disconnects by cause, posts by result): any
// thread adds, a scrape reads all of them. The labels are the program's own words, never
// outside input, so the set stays small.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace server {

class LabelledCounter {
public:
    // `known`: the labels shown at 0 before anything is counted, so that a scrape sees every
    // one from the start.
    LabelledCounter(std::initializer_list<std::string_view> known = {}) {
        for (std::string_view label : known) {
            counts_.emplace(std::string(label), 0);
        }
    }

    void add(std::string_view label, std::uint64_t n = 1);
    std::map<std::string, std::uint64_t> snapshot() const;
    std::uint64_t get(std::string_view label) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::uint64_t, std::less<>> counts_;
};

} // namespace server
