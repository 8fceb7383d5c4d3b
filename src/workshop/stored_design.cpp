#include "workshop/stored_design.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/names.h"
#include "platform/engine/settings.h"

namespace workshop {

namespace {

// How far from a whole number or a quarter turn a stored value may be and still be it: the
// workshop's values are exact, floats written as text and read back.
constexpr float kCellSlack = 0.01f;
constexpr float kTurnSlack = 0.5f; // degrees

std::optional<int> wholeCell(float v) {
    const float r = std::round(v);
    if (!std::isfinite(v) || std::abs(v - r) > kCellSlack || std::abs(r) > 1000) {
        return std::nullopt;
    }
    return static_cast<int>(r);
}

// The quarter turns (0 to 3) of an angle in degrees, when it is one.
std::optional<int> quarterTurns(float degrees) {
    if (!std::isfinite(degrees) || std::abs(degrees) > 1.0e6f) {
        return std::nullopt;
    }
    const float quarters = degrees / 90.0f;
    const float r = std::round(quarters);
    if (std::abs(quarters - r) * 90.0f > kTurnSlack) {
        return std::nullopt;
    }
    return ((static_cast<int>(r) % 4) + 4) % 4;
}

} // namespace

std::string storedPartKey(int index, std::string_view field) {
    return std::string(names::keys::slot0) + "_" + std::to_string(index) + std::string(field);
}

bool hasStoredDesign(const engine::SettingsStore& store) {
    return store.getInt(names::keys::slot0) >= 1;
}

StoredDesign readStoredDesign(const engine::SettingsStore& store) {
    StoredDesign out;
    const int count = std::min(store.getInt(names::keys::slot0), kMostStoredParts);
    for (int i = 0; i < count; ++i) {
        const std::string name = store.getString(storedPartKey(i, "name"));
        const auto x = wholeCell(store.getFloat(storedPartKey(i, "px")));
        const auto y = wholeCell(store.getFloat(storedPartKey(i, "py")));
        const auto z = wholeCell(store.getFloat(storedPartKey(i, "pz")));
        const auto tiltX = quarterTurns(store.getFloat(storedPartKey(i, "rx")));
        const auto tiltY = quarterTurns(store.getFloat(storedPartKey(i, "ry")));
        const auto turns = quarterTurns(store.getFloat(storedPartKey(i, "rz")));
        const std::string which = "stored part " + std::to_string(i) + " (\"" + name + "\")";
        if (!x || !y || z != 0) {
            out.leftOut.push_back(which + ": it stands off the cells of the part holder");
        } else if (tiltX != 0 || tiltY != 0 || !turns) {
            out.leftOut.push_back(which + ": it is not turned by quarter turns about the core");
        } else {
            out.design.parts.push_back({name, *x, *y, *turns});
        }
    }
    return out;
}

} // namespace workshop
