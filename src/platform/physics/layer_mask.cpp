/*
 * Resolves layer names through the engine into one bit set.
 */
#include "platform/physics/layer_mask.h"

#include "platform/engine/engine.h"

namespace physics {

LayerMask LayerMask::named(const engine::Engine& e, std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (std::string_view name : names) {
        // An index outside 0 to 31 yields no bits, leaving the mask unchanged.
        mask = mask | layer(e.layerFromName(name));
    }
    return mask;
}

} // namespace physics
