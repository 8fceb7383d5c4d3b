/*
 * Gives each Object an id made of a slot index and a generation, and resolves ids through one
 * process-wide table. The constructor takes a freed slot before growing the table.
 */
#include "platform/engine/object.h"

#include <cassert>
#include <vector>

namespace engine {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

struct Registry {
    std::vector<Slot> slots{Slot{}}; // slot 0 stays empty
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
    }
    r.slots[index].object = this;
    id_ = {index, r.slots[index].generation};
}

Object::~Object() {
    Registry& r = registry();
    Slot& slot = r.slots[id_.index];
    assert(slot.object == this);
    slot.object = nullptr;
    // Makes old ids stale before the slot is reused: after {3, 1} dies, the next object there is
    // {3, 2}, and {3, 1} resolves to nullptr.
    ++slot.generation;
    r.free.push_back(id_.index);
}

Object* resolveObject(ObjectId id) {
    if (!id) {
        return nullptr;
    }
    const Registry& r = registry();
    if (id.index >= r.slots.size()) {
        return nullptr;
    }
    const Slot& slot = r.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

} // namespace engine
