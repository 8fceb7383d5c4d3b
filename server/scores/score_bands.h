// Ranks on a board of a million rows, without counting a million rows: the store keeps how
// many posts (and installations' bests) fall in each narrow band of scores, per day, beside
// the rows. A rank is then the sum of the bands above the row's band, plus the rows above it
// within its own band, counted on the score index. Bands are 1/64 of a doubling of the score
// wide (about 1.1 %), so a band holds a small share of any board.
#pragma once

#include <cstdint>

namespace server {

// The band a score (above 0) falls in: the largest b with bandFloor(b) <= score.
std::int64_t scoreBand(double score);
// The lowest score of band b; band b holds [bandFloor(b), bandFloor(b + 1)).
double bandFloor(std::int64_t band);

// The day of a moment (Unix seconds), as the boards' day windows count them.
inline std::int64_t dayOf(std::int64_t unixSeconds) {
    return unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
}

} // namespace server
