// The memory of entities and components. A match makes and frees them in bursts (a volley
// destroys tens of thousands of parts and shots in one frame, and as many are made again), so
// freed blocks are kept on a free list per size and handed to the next object of that size:
// a push and a pop instead of a trip through malloc's bins, and the newest block, still warm,
// comes back first. Process-wide and for one thread, as the object registry is. What is kept
// is capped, so a burst does not hold its memory away from everything else for good. Under
// AddressSanitizer every block goes straight to the library, which then sees every misuse.
#include <array>
#include <cstddef>
#include <new>

#include "platform/engine/object.h"

#if defined(__SANITIZE_ADDRESS__)
#define ARENA_OBJECT_MEMORY_KEPT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_OBJECT_MEMORY_KEPT 0
#endif
#endif
#ifndef ARENA_OBJECT_MEMORY_KEPT
#define ARENA_OBJECT_MEMORY_KEPT 1
#endif

namespace engine {

namespace {

constexpr std::size_t kGrain = 16;       // sizes are rounded up to this
constexpr std::size_t kSizeClasses = 65; // 16 .. 1024 bytes (class 0 unused)
constexpr std::size_t kKeptBytesCap = std::size_t{32} << 20;

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible: it stays usable while static objects are torn down at exit (what it
// holds then is still reachable from it, and the process hands it all back).
struct KeptBlocks {
    std::array<FreeBlock*, kSizeClasses> heads{};
    std::size_t bytes = 0;
};
KeptBlocks gKept;

std::size_t sizeClassOf(std::size_t size) {
    return (size + kGrain - 1) / kGrain;
}

} // namespace

void* Object::operator new(std::size_t size) {
    const std::size_t c = sizeClassOf(size);
    if (!ARENA_OBJECT_MEMORY_KEPT || c >= kSizeClasses) {
        return ::operator new(size);
    }
    if (FreeBlock* b = gKept.heads[c]) {
        gKept.heads[c] = b->next;
        gKept.bytes -= c * kGrain;
        return b;
    }
    return ::operator new(c* kGrain);
}

void Object::operator delete(void* p, std::size_t size) noexcept {
    if (!p) {
        return;
    }
    const std::size_t c = sizeClassOf(size);
    if (!ARENA_OBJECT_MEMORY_KEPT || c >= kSizeClasses) {
        ::operator delete(p, size);
        return;
    }
    if (gKept.bytes + c * kGrain > kKeptBytesCap) {
        ::operator delete(p, c* kGrain);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = gKept.heads[c];
    gKept.heads[c] = b;
    gKept.bytes += c * kGrain;
}

void* Object::operator new(std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
}

void Object::operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
    ::operator delete(p, size, align);
}

} // namespace engine
