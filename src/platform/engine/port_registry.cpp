/*
 * Looks up an engine's registry among its systems; of() adds one on a miss, find() never does.
 */
#include "platform/engine/port_registry.h"

#include "platform/engine/engine.h"

namespace engine {

PortRegistry& PortRegistry::of(Engine& e) {
    if (PortRegistry* registry = find(e)) {
        return *registry;
    }
    return e.addSystem<PortRegistry>();
}

PortRegistry* PortRegistry::find(const Engine& e) {
    return e.system<PortRegistry>();
}

} // namespace engine
