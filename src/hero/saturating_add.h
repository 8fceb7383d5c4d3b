// Adding to a score or a counter: a score can arrive from another client (a bot's "aiscore"),
// so it may already sit at the top of the int range; the sum stops there (or at the bottom)
// instead of overflowing.
#pragma once

#include <limits>

inline int saturatingAdd(int value, int add) {
    if (add > 0 && value > std::numeric_limits<int>::max() - add) {
        return std::numeric_limits<int>::max();
    }
    if (add < 0 && value < std::numeric_limits<int>::min() - add) {
        return std::numeric_limits<int>::min();
    }
    return value + add;
}
