#include "server/scores/score_bands.h"

#include <cmath>

namespace server {

namespace {
constexpr double kBandsPerDoubling = 64;
} // namespace

double bandFloor(std::int64_t band) {
    return std::exp2(static_cast<double>(band) / kBandsPerDoubling);
}

std::int64_t scoreBand(double score) {
    auto band = static_cast<std::int64_t>(std::floor(std::log2(score) * kBandsPerDoubling));
    // log2 may round across a band's edge: the edges themselves decide.
    while (bandFloor(band) > score) {
        --band;
    }
    while (bandFloor(band + 1) <= score) {
        ++band;
    }
    return band;
}

} // namespace server
