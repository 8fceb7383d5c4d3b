// The pair search of the collision step: the colliders taking part (the proxies) binned in a
// hashed uniform grid, the pairs whose shapes overlap, and those of them that began touching
// since the last step, in pair order.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/engine/entity.h"
#include "platform/physics/collider.h"
#include "platform/physics/world_impl.h"

namespace physics {

using namespace detail;

namespace {

// Cell edge as a multiple of the mean collider extent: small enough that a cell holds few
// colliders, large enough that a collider covers few cells.
constexpr float kCellFactor = 1.5f;
// A collider covering more cells than this is tested against every other one instead.
constexpr std::int64_t kMaxCellsPerProxy = 256;
std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
}

// floor() of the scaled value, without the library call: truncation, one lower for a negative
// value with a fraction. Exact for every finite value (the clamp keeps it within int32, and a
// float that large is a whole number, which converts back unchanged).
std::int32_t cellOf(float v, float inverseCell) {
    const float c = std::clamp(v * inverseCell, -1e9f, 1e9f);
    const auto t = static_cast<std::int32_t>(c);
    return t - static_cast<std::int32_t>(c < static_cast<float>(t)); // no branch to mispredict
}

std::size_t bucketOf(std::int32_t cx, std::int32_t cy, std::size_t mask) {
    const auto h =
        static_cast<std::uint32_t>(cx) * 73856093u ^ static_cast<std::uint32_t>(cy) * 19349663u;
    return (h ^ (h >> 15)) & mask;
}

bool boxesOverlap(const Aabb& a, const Aabb& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

} // namespace

void PhysicsWorld::Impl::testPair(std::uint32_t a, std::uint32_t b) {
    const Proxy& pa = proxies[a];
    const Proxy& pb = proxies[b];
    if (!((layerMatrix[pa.layer] >> pb.layer) & 1u) ||
        !overlap(colliders[pa.slot].cache.shape, colliders[pb.slot].cache.shape)) {
        return;
    }
    if (pa.serial < pb.serial) {
        current.push_back({pairKey(pa.serial, pb.serial), a, b});
    } else {
        current.push_back({pairKey(pa.serial, pb.serial), b, a});
    }
}

// Uniform grid over the colliders, hashed so that the covered area does not matter: a
// collider covers the cells its box overlaps, and a pair is tested only in the first cell the
// two share, so once. Colliders of one body never meet, nor do two static colliders. A
// vehicle's parts count one by one, so a shot near a vehicle meets only the parts around it.
//
// Not every collider goes into the grid. The most numerous layers that meet neither themselves
// nor one another (the vehicles' parts, which only meet shots, pickups and holes) stay out and
// look up the cells they cover in the grid of the others instead. Within a bucket a run of
// entries of a layer that cannot touch the entry at hand is skipped as a whole, and so is a run
// of entries of its own body (a vehicle's parts side by side); a collider whose layer meets no
// layer present takes no part at all.
void PhysicsWorld::Impl::findPairs() {
    current.clear();
    large.clear();
    rawEntries.clear();
    queries.clear();
    const std::size_t n = proxies.size();
    if (n < 2) {
        return;
    }
    const std::array<std::uint32_t, 32>& layerCount = sums.layerCount;
    const std::uint32_t present = sums.present;
    const double sum = sums.extent;
    const Aabb all = sums.all;
    const float mean = static_cast<float>(sum / static_cast<double>(n));
    // Cells no smaller than the share of the occupied area each collider would have if spread
    // evenly, so that a sparse scene does not spread its colliders over many cells.
    const double area = (static_cast<double>(all.maxX) - all.minX) * (all.maxY - all.minY);
    const float share = std::isfinite(area) && area > 0
                            ? static_cast<float>(std::sqrt(area / static_cast<double>(n)))
                            : 0.0f;
    inverseCell = 1.0f / std::max({mean * kCellFactor, std::min(share, kExtentCap), 1e-3f});

    // The layers that look up rather than enter: taken by number of colliders, each that meets
    // none of those already taken, nor itself.
    std::uint32_t lookingUp = 0;
    {
        std::array<std::uint32_t, 32> order{};
        std::size_t layers = 0;
        for (std::uint32_t l = 0; l < 32; ++l) {
            if ((present >> l) & 1u) {
                // Insertion by number of colliders, most first (a handful of layers).
                std::size_t at = layers++;
                for (; at > 0 && layerCount[order[at - 1]] < layerCount[l]; --at) {
                    order[at] = order[at - 1];
                }
                order[at] = l;
            }
        }
        for (std::size_t k = 0; k < layers; ++k) {
            const std::uint32_t l = order[k];
            if ((layerMatrix[l] & present & ((1u << l) | lookingUp)) == 0) {
                lookingUp |= 1u << l;
            }
        }
    }
    const std::uint32_t entering = present & ~lookingUp;

    for (std::uint32_t i = 0; i < n; ++i) {
        Proxy& p = proxies[i];
        if ((layerMatrix[p.layer] & present) == 0) {
            continue; // in no cell: meets nothing
        }
        p.cx0 = cellOf(p.box.minX, inverseCell);
        p.cy0 = cellOf(p.box.minY, inverseCell);
        p.cx1 = cellOf(p.box.maxX, inverseCell);
        p.cy1 = cellOf(p.box.maxY, inverseCell);
        const std::int64_t cells =
            (std::int64_t{p.cx1} - p.cx0 + 1) * (std::int64_t{p.cy1} - p.cy0 + 1);
        if (cells > kMaxCellsPerProxy) {
            large.push_back(i);
            p.cx0 = std::numeric_limits<std::int32_t>::min(); // marks it large
            continue;
        }
        if ((lookingUp >> p.layer) & 1u) {
            if (layerMatrix[p.layer] & entering) {
                queries.push_back(i);
            }
            continue;
        }
        for (std::int32_t cy = p.cy0; cy <= p.cy1; ++cy) {
            for (std::int32_t cx = p.cx0; cx <= p.cx1; ++cx) {
                rawEntries.push_back({i, cx, cy, p.body, p.box, static_cast<std::uint8_t>(p.layer),
                                      cx == p.cx0, cy == p.cy0});
            }
        }
    }

    // With many colliders to look up, the table is kept sparse (up to eight buckets an entry):
    // most of their cells then find an empty bucket at once instead of another cell's entries.
    const std::size_t wanted =
        std::max(rawEntries.size(), std::min(rawEntries.size() * 8, queries.size()));
    std::size_t buckets = 64;
    while (buckets < wanted) {
        buckets *= 2;
    }
    const std::size_t mask = buckets - 1;
    bucketStart.assign(buckets + 1, 0);
    for (const GridEntry& e : rawEntries) {
        ++bucketStart[bucketOf(e.cx, e.cy, mask) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        bucketStart[b + 1] += bucketStart[b];
    }
    entries.resize(rawEntries.size());
    {
        // Scatter with a moving cursor per bucket; the cursors end where the next bucket starts.
        for (const GridEntry& e : rawEntries) {
            entries[bucketStart[bucketOf(e.cx, e.cy, mask)]++] = e;
        }
        for (std::size_t b = buckets; b > 0; --b) {
            bucketStart[b] = bucketStart[b - 1];
        }
        bucketStart[0] = 0;
    }
    runEnd.resize(entries.size());
    bodyRunEnd.resize(entries.size());

    // A pair of a collider and a grid entry in the cell (cx, cy), tested if it is theirs.
    // A shared cell is the first the two share when it is in the first column of one of them
    // and in the first row of one of them.

    // Bucket by bucket, walking the entries (most buckets of a sparse table are empty).
    for (std::uint32_t begin = 0, end = 0; begin < entries.size(); begin = end) {
        end = bucketStart[bucketOf(entries[begin].cx, entries[begin].cy, mask) + 1];
        if (end - begin < 2) {
            continue;
        }
        for (std::uint32_t i = end; i-- > begin;) {
            const bool sameLayer = i + 1 < end && entries[i + 1].layer == entries[i].layer;
            runEnd[i] = sameLayer ? runEnd[i + 1] : i + 1;
            bodyRunEnd[i] =
                sameLayer && entries[i + 1].body == entries[i].body ? bodyRunEnd[i + 1] : i + 1;
        }
        for (std::uint32_t i = begin; i + 1 < end; ++i) {
            const GridEntry ei = entries[i];
            const std::uint32_t row = layerMatrix[ei.layer];
            // The rest of its own run is of its own body: none of it can meet it.
            for (std::uint32_t j = bodyRunEnd[i]; j < end;) {
                const GridEntry& ej = entries[j];
                if (!((row >> ej.layer) & 1u)) {
                    j = runEnd[j];
                    continue;
                }
                if (ej.body == ei.body) {
                    j = bodyRunEnd[j];
                    continue;
                }
                ++j;
                if (ej.cx == ei.cx && ej.cy == ei.cy && (ei.firstX || ej.firstX) &&
                    (ei.firstY || ej.firstY) && boxesOverlap(ei.box, ej.box)) {
                    testPair(ei.proxy, ej.proxy);
                }
            }
        }
    }

    if (!entries.empty()) {
        for (const std::uint32_t q : queries) {
            const Proxy& p = proxies[q];
            const std::uint32_t row = layerMatrix[p.layer];
            for (std::int32_t cy = p.cy0; cy <= p.cy1; ++cy) {
                for (std::int32_t cx = p.cx0; cx <= p.cx1; ++cx) {
                    const bool firstX = cx == p.cx0;
                    const std::size_t b = bucketOf(cx, cy, mask);
                    for (std::uint32_t k = bucketStart[b]; k < bucketStart[b + 1]; ++k) {
                        const GridEntry& e = entries[k];
                        if (((row >> e.layer) & 1u) && e.body != p.body && e.cx == cx &&
                            e.cy == cy && (firstX || e.firstX) && (cy == p.cy0 || e.firstY) &&
                            boxesOverlap(p.box, e.box)) {
                            testPair(q, e.proxy);
                        }
                    }
                }
            }
        }
    }

    constexpr std::int32_t kLarge = std::numeric_limits<std::int32_t>::min();
    for (const std::uint32_t l : large) {
        const Proxy& pl = proxies[l];
        const std::uint32_t row = layerMatrix[pl.layer];
        for (std::uint32_t i = 0; i < n; ++i) {
            const Proxy& p = proxies[i];
            if (i == l || !((row >> p.layer) & 1u) || (p.cx0 == kLarge && i < l) ||
                p.body == pl.body || !boxesOverlap(p.box, pl.box)) {
                continue;
            }
            testPair(l, i);
        }
    }
}

namespace {

// By key (keys are unique, so any sort gives the same order). Many hits at once (a volley of
// shots fired into a crowd of parts) are sorted by radix, 11 bits a pass, skipping the passes
// whose digits are the same in every key.
void sortByKey(std::vector<PairHit>& hits, std::vector<PairHit>& scratch) {
    if (hits.size() < 4096) {
        std::sort(hits.begin(), hits.end(),
                  [](const PairHit& x, const PairHit& y) { return x.key < y.key; });
        return;
    }
    std::uint64_t any = 0;
    std::uint64_t every = ~std::uint64_t{0};
    for (const PairHit& h : hits) {
        any |= h.key;
        every &= h.key;
    }
    const std::uint64_t varying = any ^ every;
    constexpr int kBits = 11;
    constexpr std::uint64_t kMask = (1u << kBits) - 1;
    scratch.resize(hits.size());
    for (int shift = 0; shift < 64; shift += kBits) {
        if (((varying >> shift) & kMask) == 0) {
            continue;
        }
        std::array<std::uint32_t, (1u << kBits) + 1> start{};
        for (const PairHit& h : hits) {
            ++start[((h.key >> shift) & kMask) + 1];
        }
        for (std::size_t d = 0; d < (1u << kBits); ++d) {
            start[d + 1] += start[d];
        }
        for (const PairHit& h : hits) {
            scratch[start[(h.key >> shift) & kMask]++] = h;
        }
        hits.swap(scratch);
    }
}

} // namespace

// The pairs touching now, sorted, against those touching after the last step: the new ones
// are reported, in pair order (by the colliders' serials, lower first).
void PhysicsWorld::Impl::collectReports() {
    sortByKey(current, sortScratch);
    nextTouching.clear();
    reports.clear();
    std::size_t old = 0;
    for (const PairHit& hit : current) {
        while (old < touching.size() && touching[old] < hit.key) {
            ++old;
        }
        nextTouching.push_back(hit.key);
        if (old < touching.size() && touching[old] == hit.key) {
            continue;
        }
        const Proxy& a = proxies[hit.a];
        const Proxy& b = proxies[hit.b];
        reports.push_back({colliders[a.slot].collider, colliders[b.slot].collider, a.bodyEntity,
                           b.bodyEntity, a.slot, b.slot, a.serial, b.serial});
    }
    touching.swap(nextTouching);
    ended.clear();
}

} // namespace physics
