// Everything that can die (entities, components) is an Object with a generational id.
// Whatever is kept across calls or frames holds a Ref: it reads as empty once the object has
// been freed at the end of the frame in which it was destroyed. Raw pointers live only on the
// stack within one call. The registry is process-wide, so refs also work across the several
// engines (clients) of an in-process test; all of it runs on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace engine {

struct ObjectId {
    std::uint32_t index = 0; // 0 is the empty id
    std::uint32_t generation = 0;

    constexpr explicit operator bool() const { return index != 0; }
    constexpr bool operator==(const ObjectId&) const = default;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId objectId() const { return id_; }

    // Entities and components come and go by the thousand in a burst of losses: their memory
    // is kept for the next ones by size (object_memory.cpp) instead of going back to malloc.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Over-aligned classes take the library's aligned forms, untouched.
    static void* operator new(std::size_t size, std::align_val_t align);
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept;

protected:
    Object();
    virtual ~Object();

private:
    ObjectId id_;
};

namespace detail {
// The registry's slots as resolveObject reads them (kept by object.cpp; slot 0 is never used,
// and its generation never matches the empty id's).
struct ObjectSlot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
extern const ObjectSlot* gObjectSlots;
extern std::size_t gObjectSlotCount;
} // namespace detail

// The live object behind an id, or nullptr once it has been freed (or for the empty id).
// Inlined: every Ref read goes through it.
inline Object* resolveObject(ObjectId id) {
    if (id.index >= detail::gObjectSlotCount) {
        return nullptr;
    }
    const detail::ObjectSlot& slot = detail::gObjectSlots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : id_(object ? object->objectId() : ObjectId{}) {}
    // A ref to the object of `id`, which must be (or have been) a T: for what keeps ids of
    // objects it already knows the type of.
    static Ref ofId(ObjectId id) {
        Ref r;
        r.id_ = id;
        return r;
    }

    T* get() const { return static_cast<T*>(resolveObject(id_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Two refs are equal when they name the same object (both may have died since).
    bool operator==(const Ref& other) const { return id_ == other.id_; }
    bool operator==(const T* object) const { return get() == object; }

    ObjectId id() const { return id_; }
    void reset() { id_ = {}; }

private:
    ObjectId id_;
};

} // namespace engine
