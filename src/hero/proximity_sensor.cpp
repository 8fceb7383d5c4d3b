#include "hero/proximity_sensor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/system.h"

namespace {

// Where the entities of one tag stand, in square cells: what every pulse of the frame asks, found
// once. It holds while the engine's placement version does not move (nothing tagged moved,
// changed its tag, its activity or its destruction request, or was freed), so pulses between
// two moves share it, and a pulse reads all it needs from here without looking at entities.
struct TagGrid {
    std::uint64_t version = std::numeric_limits<std::uint64_t>::max();
    float cell = 0;
    // (cell key, index in the tag's list), sorted by key: a row of cells is one run.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> entries;
    std::vector<std::uint32_t> loose; // entities at no finite place, always looked at
    // Where each entity of the list stood, by index: while the version holds it stands there
    // still, so a pulse leaves out those beyond its range without looking at them.
    std::vector<engine::Vec3> at;
    std::vector<char> inPlay; // active in the hierarchy and not asked to be destroyed
    std::vector<engine::ObjectId> ids;
};

std::int32_t cellOf(float v, float cell) {
    return static_cast<std::int32_t>(std::floor(std::clamp(v / cell, -1e9f, 1e9f)));
}

// Rows sort by y, then x, as unsigned numbers.
std::uint64_t keyOf(std::int32_t cx, std::int32_t cy) {
    return (std::uint64_t{static_cast<std::uint32_t>(cy) ^ 0x80000000u} << 32) |
           (static_cast<std::uint32_t>(cx) ^ 0x80000000u);
}

class SensorGrids : public engine::EngineSystem {
public:
    static SensorGrids& of(engine::Engine& e) {
        if (SensorGrids* g = e.system<SensorGrids>()) {
            return *g;
        }
        return e.addSystem<SensorGrids>();
    }

    const TagGrid& grid(engine::Engine& e, const std::string& tag,
                        const std::vector<engine::Entity*>& list, float range) {
        TagGrid& g = grids_[tag];
        if (g.version == e.placementVersion()) {
            return g;
        }
        g.version = e.placementVersion();
        if (g.cell <= 0) {
            g.cell = std::max(range, 1.0f);
        }
        g.entries.clear();
        g.loose.clear();
        g.at.resize(list.size());
        g.inPlay.resize(list.size());
        g.ids.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const engine::Vec3 p = list[i]->position();
            g.at[i] = p;
            g.inPlay[i] = !list[i]->destroyRequested() && list[i]->activeInHierarchy() ? 1 : 0;
            g.ids[i] = list[i]->objectId();
            const auto index = static_cast<std::uint32_t>(i);
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                g.loose.push_back(index);
                continue;
            }
            g.entries.emplace_back(keyOf(cellOf(p.x, g.cell), cellOf(p.y, g.cell)), index);
        }
        std::sort(g.entries.begin(), g.entries.end());
        return g;
    }

    void sceneUnloading() override { grids_.clear(); }

private:
    std::map<std::string, TagGrid, std::less<>> grids_;
};

} // namespace

// What is recorded is what a look at every entity with the tag would find, in the same order
// (tag by tag, each in creation order): the grid only narrows down whom to look at.
void ProximitySensor::pulse() {
    detected_.clear();
    seen_.clear();
    engine::Engine& e = engine();
    std::size_t tagIndex = 0;
    bool anyUnindexed = false;
    const engine::Vec3 here = entity().position();
    const float r2 = range * range;
    auto inRange = [&](engine::Vec3 p) { return (p - here).xy().lengthSquared() <= r2; };
    auto consider = [&](engine::Entity* x) {
        if (x == &entity() || x->destroyRequested() || !x->activeInHierarchy()) {
            return;
        }
        if (inRange(x->position())) {
            detected_.emplace_back(x);
        }
    };
    std::vector<std::uint32_t> near;
    for (; tagIndex < tags.size(); ++tagIndex) {
        const std::string& tag = tags[tagIndex];
        const std::vector<engine::Entity*>* list = e.tagged(tag);
        if (!list) {
            anyUnindexed = true;
            for (engine::Entity* x : e.findAllWithTag(tag)) {
                consider(x);
            }
            continue;
        }
        const TagGrid& g = SensorGrids::of(e).grid(e, tag, *list, range);
        // A little wider than the range, so that rounding at its edge cannot hide anyone.
        const float reach = std::fabs(range) * 1.001f + 0.01f;
        const bool bounded = std::isfinite(here.x) && std::isfinite(here.y) &&
                             std::isfinite(reach) && reach / g.cell < 64;
        near.assign(g.loose.begin(), g.loose.end());
        if (bounded) {
            const std::int32_t x0 = cellOf(here.x - reach, g.cell);
            const std::int32_t x1 = cellOf(here.x + reach, g.cell);
            const std::int32_t y0 = cellOf(here.y - reach, g.cell);
            const std::int32_t y1 = cellOf(here.y + reach, g.cell);
            for (std::int32_t cy = y0; cy <= y1; ++cy) {
                auto at = std::lower_bound(g.entries.begin(), g.entries.end(),
                                           std::make_pair(keyOf(x0, cy), std::uint32_t{0}));
                const std::uint64_t last = keyOf(x1, cy);
                for (; at != g.entries.end() && at->first <= last; ++at) {
                    if (inRange(g.at[at->second])) {
                        near.push_back(at->second);
                    }
                }
            }
        } else {
            for (const auto& entry : g.entries) {
                if (inRange(g.at[entry.second])) {
                    near.push_back(entry.second);
                }
            }
        }
        std::sort(near.begin(), near.end());
        // What the grid keeps of each entity is what the entity would show now.
        for (const std::uint32_t i : near) {
            engine::Entity* x = (*list)[i];
            if (x == &entity() || !g.inPlay[i] || !inRange(g.at[i])) {
                continue;
            }
            detected_.push_back(engine::Ref<engine::Entity>::ofId(g.ids[i]));
            seen_.push_back({x, g.at[i], tagIndex});
        }
    }
    // The default tag is not indexed: an entity of it may change or go without the version
    // moving, so what was seen then is not kept.
    seenTags_ = tags;
    seenVersion_ = e.placementVersion();
    seenIn_ = anyUnindexed ? nullptr : &e;
}

engine::Entity* ProximitySensor::nearestWithTag(std::string_view tag) const {
    const engine::Vec3 here = entity().position();
    engine::Entity* best = nullptr;
    float bestD2 = 0;
    const engine::Engine& eng = engine();
    if (seenIn_ == &eng && seenVersion_ == eng.placementVersion() &&
        seen_.size() == detected_.size()) {
        // The same look as below at what the pulse saw: since then no detected entity has
        // moved, changed its tag or activity, or gone.
        for (const Seen& s : seen_) {
            if (seenTags_[s.tag] != tag) {
                continue;
            }
            const float d2 = (s.at - here).xy().lengthSquared();
            if (!best || d2 < bestD2) {
                best = s.entity;
                bestD2 = d2;
            }
        }
        return best;
    }
    for (const auto& ref : detected_) {
        engine::Entity* e = ref.get();
        if (!e || !e->compareTag(tag) || !e->activeInHierarchy()) {
            continue;
        }
        const float d2 = (e->position() - here).xy().lengthSquared();
        if (!best || d2 < bestD2) {
            best = e;
            bestD2 = d2;
        }
    }
    return best;
}
