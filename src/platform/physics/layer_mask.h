// One filter type for colliders and every query: a set of the 32 named layers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace engine {
class Engine;
}

namespace physics {

struct LayerMask {
    std::uint32_t bits = 0;

    static constexpr LayerMask all() { return {0xFFFFFFFFu}; }
    static constexpr LayerMask none() { return {0}; }
    static constexpr LayerMask layer(int l) { return {l >= 0 && l < 32 ? 1u << l : 0u}; }
    // Layers by name; unknown names add nothing.
    static LayerMask named(const engine::Engine& e, std::initializer_list<std::string_view> names);
    // What ray casts and point queries see when given no mask: all but "Ignore Raycast".
    static constexpr LayerMask defaultRaycast() { return {~(1u << 2)}; }

    constexpr bool contains(int l) const { return l >= 0 && l < 32 && (bits >> l) & 1u; }
    constexpr LayerMask operator|(LayerMask o) const { return {bits | o.bits}; }
    constexpr bool operator==(const LayerMask&) const = default;
};

} // namespace physics
