/*
 * Gives each Object a registry slot while it lives and raises the slot's generation when it dies,
 * so ids handed out earlier stop resolving.
 */
#include "platform/engine/object.h"

#include <cassert>
#include <vector>

namespace engine {

namespace detail {
const ObjectSlot* gObjectSlots = nullptr;
std::size_t gObjectSlotCount = 0;
} // namespace detail

namespace {

using detail::ObjectSlot;

struct Registry {
    std::vector<ObjectSlot> slots{ObjectSlot{}}; // slot 0 stays empty
    std::vector<std::uint32_t> free;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

Object::Object() {
    Registry& r = registry();
    std::uint32_t index;
    if (!r.free.empty()) {
        index = r.free.back();
        r.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(r.slots.size());
        r.slots.push_back({});
        // Growing the vector may move the slots, so the pointer resolveObject reads must be
        // refreshed with the count.
        detail::gObjectSlots = r.slots.data();
        detail::gObjectSlotCount = r.slots.size();
    }
    r.slots[index].object = this;
    id_ = {index, r.slots[index].generation};
}

Object::~Object() {
    Registry& r = registry();
    ObjectSlot& slot = r.slots[id_.index];
    assert(slot.object == this);
    slot.object = nullptr;
    // A ref to {5, 1} misses once slot 5 reaches generation 2, even after reuse.
    ++slot.generation;
    r.free.push_back(id_.index);
}

} // namespace engine
