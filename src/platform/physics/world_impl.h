// Internal: the state behind PhysicsWorld. Colliders and bodies register in their awake hook
// and keep a slot here (in creation order; the slots of destroyed ones are dropped at the start
// of a step once they are a quarter of the list). A slot keeps its collider's last world shape
// and body, reused while nothing they are made from changed; every step rebuilds the grid and
// the pair list into buffers that keep their capacity, so a step in a steady scene allocates
// nothing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/physics/geometry.h"
#include "platform/physics/physics_world.h"

namespace engine {
class Entity;
}

namespace physics {

class Body;

namespace detail {

// Open addressing with linear probing, keyed by pointer (nullptr is the empty key). Erase
// shifts the following entries back, so there are no tombstones.
template <class Value> class PointerMap {
public:
    Value* find(const void* key) {
        if (keys_.empty()) {
            return nullptr;
        }
        for (std::size_t i = slotOf(key);; i = (i + 1) & mask_) {
            if (keys_[i] == key) {
                return &values_[i];
            }
            if (!keys_[i]) {
                return nullptr;
            }
        }
    }
    // Inserts a default value when the key is new.
    Value& operator[](const void* key) {
        if ((size_ + 1) * 2 > keys_.size()) {
            grow();
        }
        std::size_t i = slotOf(key);
        for (; keys_[i]; i = (i + 1) & mask_) {
            if (keys_[i] == key) {
                return values_[i];
            }
        }
        keys_[i] = key;
        values_[i] = Value{};
        ++size_;
        return values_[i];
    }
    void erase(const void* key) {
        if (keys_.empty()) {
            return;
        }
        std::size_t i = slotOf(key);
        for (; keys_[i] != key; i = (i + 1) & mask_) {
            if (!keys_[i]) {
                return;
            }
        }
        keys_[i] = nullptr;
        --size_;
        for (std::size_t j = (i + 1) & mask_; keys_[j]; j = (j + 1) & mask_) {
            const std::size_t home = slotOf(keys_[j]);
            // Move j back into the hole at i unless its home lies cyclically in (i, j].
            if (((j - home) & mask_) >= ((j - i) & mask_)) {
                keys_[i] = keys_[j];
                values_[i] = values_[j];
                keys_[j] = nullptr;
                i = j;
            }
        }
    }
    void clear() {
        if (size_ > 0) {
            std::fill(keys_.begin(), keys_.end(), nullptr);
            size_ = 0;
        }
    }
    void reserve(std::size_t n) {
        while (n * 2 > keys_.size()) {
            grow();
        }
    }
    std::size_t size() const { return size_; }

private:
    std::size_t slotOf(const void* key) const {
        auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        h ^= h >> 29;
        h *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> 32) & mask_;
    }
    void grow() {
        std::vector<const void*> oldKeys = std::move(keys_);
        std::vector<Value> oldValues = std::move(values_);
        const std::size_t n = oldKeys.empty() ? 64 : oldKeys.size() * 2;
        keys_.assign(n, nullptr);
        values_.assign(n, Value{});
        mask_ = n - 1;
        size_ = 0;
        for (std::size_t i = 0; i < oldKeys.size(); ++i) {
            if (oldKeys[i]) {
                (*this)[oldKeys[i]] = oldValues[i];
            }
        }
    }

    std::vector<const void*> keys_;
    std::vector<Value> values_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

// Everything a collider's world shape is made from. Compared bit for bit: equal inputs give
// the very same shape, so a kept shape is reused only when it is exactly what a fresh one
// would be.
struct ShapeInputs {
    engine::Vec3 position;
    engine::Quat rotation;
    engine::Vec3 scale;
    engine::Vec2 offset;
    engine::Vec2 size; // box: size; circle: radius in x
};

// What a collider kept from its last step: the body it belongs to (valid while its entity's
// lineage stamp holds) and its last shape (valid while its entity's world version holds and
// its own offset and size are the same).
struct ColliderCache {
    std::uint64_t lineage = 0; // 0: the body must be looked up again
    std::uint32_t body = 0;
    std::uint32_t worldVersion = 0; // the entity's, when the shape was made
    engine::Entity* bodyEntity = nullptr;
    bool shapeKept = false;
    ShapeInputs inputs;
    Shape shape;
    Aabb box;
    bool finite = false; // every bound of the box is finite
    float extent = 0;    // the box's larger side, capped, for the grid's cell size
};

struct ColliderSlot {
    Collider* collider = nullptr;     // nullptr: destroyed, dropped at the next compaction
    engine::Entity* entity = nullptr; // the collider's, kept here to be fetched ahead
    std::uint32_t serial = 0;         // renewed on every enable, so contacts restart afterwards
    ShapeKind kind = ShapeKind::Box;
    bool enabled = false; // mirrors the collider's enable/disable hooks
    ColliderCache cache;
};

struct BodyEntry {
    Body* body = nullptr;
    std::uint32_t serial = 0;
};

// Extents above this do not pull the grid's cell size up (big static hazards are few).
constexpr float kExtentCap = 8.0f;

// One collider taking part in this step.
struct Proxy {
    Aabb box;
    std::int32_t cx0, cy0, cx1, cy1; // covered grid cells, inclusive
    std::uint32_t body;              // owning body serial, 0: static
    std::uint32_t layer;
    std::uint32_t serial;
    std::uint32_t slot;         // its shape is that slot's kept one
    engine::Entity* bodyEntity; // where its contact reports go
};

// What the pair search needs of the proxy is copied in, so that it reads the proxies only for
// the pairs it tests.
struct GridEntry {
    std::uint32_t proxy;
    std::int32_t cx, cy;
    std::uint32_t body;
    Aabb box;
    std::uint8_t layer;
    bool firstX, firstY; // the cell is in the first column, the first row the proxy covers
};

struct PairHit {
    std::uint64_t key;  // lower serial in the high half
    std::uint32_t a, b; // proxies; a has the lower serial
};

struct Report {
    engine::Ref<Collider> a, b;
    engine::Ref<engine::Entity> bodyEntityA, bodyEntityB;
    std::uint32_t slotA, slotB, serialA, serialB;
};

} // namespace detail

struct PhysicsWorld::Impl {
    explicit Impl(engine::Engine& e);

    // Registration, from the collider and body hooks.
    void addCollider(Collider& c);
    void setColliderEnabled(Collider& c, bool enabled);
    void removeCollider(Collider& c);
    void addBody(Body& b);
    void removeBody(Body& b);

    void step(float dt);
    void moveBodies(float dt);
    void compact();
    void buildProxies();
    void findPairs();
    void testPair(std::uint32_t a, std::uint32_t b);
    void collectReports();
    void dispatchReports();
    void endContactsOf(std::uint32_t serial);
    bool hasEnded(std::uint64_t pairKey) const;

    // The current world shape of a collider for queries; false when it takes no part.
    bool currentShape(const detail::ColliderSlot& slot, LayerMask mask, detail::Shape& out) const;

    std::uint32_t bodySerialOf(const engine::Entity& e) const;

    engine::Engine* engine;
    std::array<std::uint32_t, 32> layerMatrix; // bit b of row a: layers a and b collide

    std::vector<detail::ColliderSlot> colliders; // creation order
    std::size_t deadColliders = 0;
    std::vector<Body*> bodies; // creation order; nullptr: destroyed
    std::size_t deadBodies = 0;
    mutable detail::PointerMap<detail::BodyEntry> bodyOfEntity; // first live body per entity
    std::uint32_t nextSerial = 1;

    // Per-step buffers.
    std::vector<detail::Proxy> proxies;
    struct Sums {
        std::array<std::uint32_t, 32> layerCount{}; // proxies by layer
        std::uint32_t present = 0;                  // bit per layer with proxies
        double extent = 0;                          // of the proxies' boxes, capped
        detail::Aabb all;                           // round every proxy
    } sums;
    std::vector<std::uint32_t> large; // proxies covering too many cells for the grid
    std::vector<detail::GridEntry> rawEntries;
    std::vector<std::uint32_t> queries;    // proxies that look the grid up instead of entering
    std::vector<std::uint32_t> runEnd;     // per entry: where its bucket's run of its layer ends
    std::vector<std::uint32_t> bodyRunEnd; // and its run of its layer and its body
    std::vector<detail::GridEntry> entries;
    std::vector<std::uint32_t> bucketStart;
    float inverseCell = 1;
    std::vector<detail::PairHit> current;
    std::vector<detail::PairHit> sortScratch;
    std::vector<std::uint64_t> touching; // sorted pair keys of the colliders now touching
    std::vector<std::uint32_t> ended;    // serials whose contacts ended since the last step
    std::vector<std::uint64_t> nextTouching;
    std::vector<detail::Report> reports;
    bool dispatching = false;
    bool abortDispatch = false;
};

} // namespace physics
