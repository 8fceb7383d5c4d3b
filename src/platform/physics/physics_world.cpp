#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/world_impl.h"

// Which colliders take part: a collider counts from its awake hook on while its enable hook
// has run and its disable hook has not (so inactive entities and disabled colliders are out),
// and never once destroyed or once destruction of its entity (or an ancestor) was requested.
// Contacts also wait for the collider's start, so that a collider made during a physics step
// or a contact hook meets its first contacts with the components of its entity started;
// queries see a collider from its awake hook on, at the transform it has at query time.

namespace physics {

using engine::Entity;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using namespace detail;

namespace {

// Cell edge as a multiple of the mean collider extent: small enough that a cell holds few
// colliders, large enough that a collider covers few cells.
constexpr float kCellFactor = 1.5f;
// A collider covering more cells than this is tested against every other one instead.
constexpr std::int64_t kMaxCellsPerProxy = 256;
// Extents above this do not pull the cell size up (big static hazards are few).
constexpr float kExtentCap = 8.0f;

int layerIndex(int layer) {
    return layer >= 0 && layer < 32 ? layer : 0;
}

std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
}

// floor() of the scaled value, without the library call: truncation, one lower for a negative
// value with a fraction. Exact for every finite value (the clamp keeps it within int32, and a
// float that large is a whole number, which converts back unchanged).
std::int32_t cellOf(float v, float inverseCell) {
    const float c = std::clamp(v * inverseCell, -1e9f, 1e9f);
    const auto t = static_cast<std::int32_t>(c);
    return t - static_cast<std::int32_t>(c < static_cast<float>(t)); // no branch to mispredict
}

std::size_t bucketOf(std::int32_t cx, std::int32_t cy, std::size_t mask) {
    const auto h =
        static_cast<std::uint32_t>(cx) * 73856093u ^ static_cast<std::uint32_t>(cy) * 19349663u;
    return (h ^ (h >> 15)) & mask;
}

bool boxesOverlap(const Aabb& a, const Aabb& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

static_assert(sizeof(ShapeInputs) == 14 * sizeof(float), "compared bit for bit: no padding");

Vec2 sizeOf(const Collider& c, ShapeKind kind) {
    return kind == ShapeKind::Circle ? Vec2{static_cast<const CircleCollider&>(c).radius, 0}
                                     : static_cast<const BoxCollider&>(c).size;
}

ShapeInputs inputsOf(const Collider& c, ShapeKind kind, const Entity& e) {
    ShapeInputs in;
    in.position = e.position();
    in.rotation = e.rotation();
    in.scale = e.lossyScale();
    in.offset = c.offset;
    in.size = sizeOf(c, kind);
    return in;
}

bool sameBits(Vec2 a, Vec2 b) {
    std::uint64_t wa;
    std::uint64_t wb;
    std::memcpy(&wa, &a, sizeof wa);
    std::memcpy(&wb, &b, sizeof wb);
    return wa == wb;
}

// Word by word, so that it is inlined (a call to memcmp costs more than the compare).
bool sameInputs(const ShapeInputs& a, const ShapeInputs& b) {
    std::uint32_t wa[14];
    std::uint32_t wb[14];
    std::memcpy(wa, &a, sizeof wa);
    std::memcpy(wb, &b, sizeof wb);
    std::uint32_t diff = 0;
    for (int i = 0; i < 14; ++i) {
        diff |= wa[i] ^ wb[i];
    }
    return diff == 0;
}

Shape shapeOf(const ShapeInputs& in, ShapeKind kind) {
    const Quat& q = in.rotation;
    // The images of the local x and y axes, projected onto the play plane.
    const Vec2 ax{1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.w * q.z)};
    const Vec2 ay{2 * (q.x * q.y - q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z)};
    Shape s;
    s.kind = kind;
    const float ox = in.offset.x * in.scale.x;
    const float oy = in.offset.y * in.scale.y;
    s.center = {in.position.x + ax.x * ox + ay.x * oy, in.position.y + ax.y * ox + ay.y * oy};
    if (kind == ShapeKind::Circle) {
        const float r = in.size.x;
        s.radius = std::fabs(r) * std::max(std::fabs(in.scale.x), std::fabs(in.scale.y));
        return s;
    }
    const Vec2 size = in.size;
    const float la = ax.length();
    const float lb = ay.length();
    if (la > 1e-6f) {
        s.axis = ax / la;
    } else if (lb > 1e-6f) {
        s.axis = Vec2{ay.y, -ay.x} / lb;
    }
    s.half = {0.5f * std::fabs(size.x * in.scale.x) * la,
              0.5f * std::fabs(size.y * in.scale.y) * lb};
    return s;
}

// Asks for the cache lines of an object ahead of its use, from `from` bytes in.
void prefetch(const void* object, std::size_t size, std::size_t from = 0) {
    const char* at = static_cast<const char*>(object);
    for (std::size_t o = from; o < size; o += 64) {
        __builtin_prefetch(at + o);
    }
}

// Whether destruction was requested on the entity or an ancestor.
bool goneUp(const Entity& e) {
    for (const Entity* x = &e; x; x = x->parent()) {
        if (x->destroyRequested()) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Registration

PhysicsWorld::Impl::Impl(engine::Engine& e) : engine(&e) {
    layerMatrix.fill(0xFFFFFFFFu);
}

void PhysicsWorld::Impl::addCollider(Collider& c) {
    ShapeKind kind;
    if (engine::componentCast<BoxCollider>(&c)) {
        kind = ShapeKind::Box;
    } else if (engine::componentCast<CircleCollider>(&c)) {
        kind = ShapeKind::Circle;
    } else {
        return; // only boxes and circles exist
    }
    c.slot_ = static_cast<int>(colliders.size());
    colliders.push_back({&c, &c.entity(), 0, kind, false, {}});
}

void PhysicsWorld::Impl::setColliderEnabled(Collider& c, bool enabled) {
    if (c.slot_ < 0) {
        return;
    }
    ColliderSlot& s = colliders[static_cast<std::size_t>(c.slot_)];
    if (s.enabled == enabled) {
        return;
    }
    s.enabled = enabled;
    if (enabled) {
        s.serial = nextSerial++;
    } else {
        endContactsOf(s.serial);
    }
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
    if (c.slot_ < 0) {
        return;
    }
    ColliderSlot& s = colliders[static_cast<std::size_t>(c.slot_)];
    if (s.enabled) {
        endContactsOf(s.serial);
    }
    s = {};
    c.slot_ = -1;
    ++deadColliders;
}

// Lazily: a serial that ended never takes part again (an enabled collider gets a new one), so
// its pairs fall out of `touching` at the next step, which keeps only the pairs found then.
// Until then they are only left out of the count.
void PhysicsWorld::Impl::endContactsOf(std::uint32_t serial) {
    ended.push_back(serial);
}

bool PhysicsWorld::Impl::hasEnded(std::uint64_t key) const {
    const auto a = static_cast<std::uint32_t>(key >> 32);
    const auto b = static_cast<std::uint32_t>(key);
    return std::find(ended.begin(), ended.end(), a) != ended.end() ||
           std::find(ended.begin(), ended.end(), b) != ended.end();
}

void PhysicsWorld::Impl::addBody(Body& b) {
    b.slot_ = static_cast<int>(bodies.size());
    bodies.push_back(&b);
    BodyEntry& entry = bodyOfEntity[&b.entity()];
    if (!entry.body) {
        entry = {&b, nextSerial++};
    }
}

void PhysicsWorld::Impl::removeBody(Body& b) {
    if (b.slot_ < 0) {
        return;
    }
    bodies[static_cast<std::size_t>(b.slot_)] = nullptr;
    b.slot_ = -1;
    ++deadBodies;
    Entity& e = b.entity();
    BodyEntry* entry = bodyOfEntity.find(&e);
    if (!entry || entry->body != &b) {
        return;
    }
    // Another body on the same entity takes over, as getComponentInParent would find it.
    for (const auto& comp : e.components()) {
        auto* other = engine::componentCast<Body>(comp.get());
        if (other && other != &b && !other->destroyed() && other->slot_ >= 0) {
            *entry = {other, nextSerial++};
            return;
        }
    }
    bodyOfEntity.erase(&e);
}

std::uint32_t PhysicsWorld::Impl::bodySerialOf(const Entity& e) const {
    const BodyEntry* entry = bodyOfEntity.find(&e);
    return entry ? entry->serial : 0;
}

// ---------------------------------------------------------------------------------------
// The step

void PhysicsWorld::Impl::step(float dt) {
    if (dispatching) {
        return; // a contact hook cannot run a nested step
    }
    moveBodies(dt);
    compact();
    buildProxies();
    findPairs();
    collectReports();
    dispatchReports();
}

void PhysicsWorld::Impl::moveBodies(float dt) {
    const std::size_t count = bodies.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Bodies are fetched ahead, and their entities once the body is in.
        if (i + 16 < count && bodies[i + 16]) {
            prefetch(bodies[i + 16], sizeof(Body));
        }
        if (i + 8 < count && bodies[i + 8]) {
            prefetch(&bodies[i + 8]->entity(), sizeof(Entity));
        }
        Body* b = bodies[i];
        if (!b || (b->velocity.x == 0 && b->velocity.y == 0) || !b->isActiveAndEnabled()) {
            continue;
        }
        Entity& e = b->entity();
        const Vec2 d = b->velocity * dt;
        if (!e.parent()) {
            const Vec3 p = e.localPosition();
            e.setLocalPosition({p.x + d.x, p.y + d.y, p.z});
        } else {
            const Vec3 p = e.position();
            e.setPosition({p.x + d.x, p.y + d.y, p.z});
        }
    }
}

// Drops the slots of destroyed colliders and bodies, keeping creation order, once they are a
// quarter of the list: a few shots gone every step do not move every slot every step.
void PhysicsWorld::Impl::compact() {
    if (deadColliders > 0 && deadColliders * 4 >= colliders.size()) {
        std::size_t n = 0;
        for (ColliderSlot& s : colliders) {
            if (s.collider) {
                s.collider->slot_ = static_cast<int>(n);
                colliders[n++] = s;
            }
        }
        colliders.resize(n);
        deadColliders = 0;
    }
    if (deadBodies > 0 && deadBodies * 4 >= bodies.size()) {
        std::size_t n = 0;
        for (Body* b : bodies) {
            if (b) {
                b->slot_ = static_cast<int>(n);
                bodies[n++] = b;
            }
        }
        bodies.resize(n);
        deadBodies = 0;
    }
}

// The colliders taking part, in slot order. A collider's body is looked up again only when its
// entity's lineage stamp changed (a body added or removed on the way up changes it, as does
// re-parenting), its shape only when what it is made from did.
void PhysicsWorld::Impl::buildProxies() {
    proxies.clear();
    sums = {};
    const std::size_t count = colliders.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The collider and entity a few slots on are fetched while this one is worked on: the
        // loop is bound by reading them.
        constexpr std::size_t kAhead = 8;
        if (i + kAhead < count) {
            const ColliderSlot& ahead = colliders[i + kAhead];
            if (ahead.collider) {
                // Their first line holds what this loop does not read (the vtable, names).
                prefetch(ahead.collider, std::max(sizeof(BoxCollider), sizeof(CircleCollider)), 64);
                prefetch(ahead.entity, sizeof(Entity), 64);
            }
        }
        ColliderSlot& s = colliders[i];
        if (!s.enabled || !s.collider->started()) {
            continue;
        }
        Collider& c = *s.collider;
        Entity& e = *s.entity;
        ColliderCache& k = s.cache;
        if (k.lineage == e.lineage()) {
            if (goneUp(e)) {
                continue;
            }
        } else {
            std::uint32_t body = 0;
            Entity* bodyEntity = nullptr;
            bool gone = false;
            for (Entity* x = &e; x; x = x->parent()) {
                if (x->destroyRequested()) {
                    gone = true;
                    break;
                }
                if (bodyEntity == nullptr) {
                    if (const BodyEntry* b = bodyOfEntity.find(x)) {
                        body = b->serial;
                        bodyEntity = x;
                    }
                }
            }
            if (gone) {
                continue;
            }
            k.lineage = e.lineage();
            k.body = body;
            k.bodyEntity = bodyEntity;
        }
        // The kept shape holds while the entity's world values are the ones it was made from
        // and the collider's own offset and size are too; otherwise it is made afresh.
        const Vec2 size = sizeOf(c, s.kind);
        if (!k.shapeKept || !e.worldUnchangedSince(k.worldVersion) ||
            !sameBits(c.offset, k.inputs.offset) || !sameBits(size, k.inputs.size)) {
            // Made from a copy on the stack: read back from the slot just written, the inputs
            // would wait on the stores.
            const ShapeInputs in = inputsOf(c, s.kind, e);
            k.worldVersion = e.worldVersion();
            k.shape = shapeOf(in, s.kind);
            k.inputs = in;
            k.box = boundsOf(k.shape);
            k.shapeKept = true;
            const Aabb& b = k.box;
            k.finite = std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) &&
                       std::isfinite(b.maxY);
            k.extent = std::min(std::max(b.maxX - b.minX, b.maxY - b.minY), kExtentCap);
        }
        if (!k.finite) {
            continue;
        }
        Proxy p;
        p.box = k.box;
        p.cx0 = std::numeric_limits<std::int32_t>::max(); // in no cell until entered
        p.body = k.body;
        p.bodyEntity = k.body ? k.bodyEntity : &e;
        p.layer = static_cast<std::uint32_t>(layerIndex(e.layer()));
        p.serial = s.serial;
        p.slot = static_cast<std::uint32_t>(i);
        proxies.push_back(p);
        // What the grid is sized from, gathered while the box is at hand.
        ++sums.layerCount[p.layer];
        sums.present |= 1u << p.layer;
        const Aabb& b = p.box;
        sums.extent += k.extent;
        if (proxies.size() == 1) {
            sums.all = b;
        } else {
            sums.all = {std::min(sums.all.minX, b.minX), std::min(sums.all.minY, b.minY),
                        std::max(sums.all.maxX, b.maxX), std::max(sums.all.maxY, b.maxY)};
        }
    }
}

void PhysicsWorld::Impl::testPair(std::uint32_t a, std::uint32_t b) {
    const Proxy& pa = proxies[a];
    const Proxy& pb = proxies[b];
    if (!((layerMatrix[pa.layer] >> pb.layer) & 1u) ||
        !overlap(colliders[pa.slot].cache.shape, colliders[pb.slot].cache.shape)) {
        return;
    }
    if (pa.serial < pb.serial) {
        current.push_back({pairKey(pa.serial, pb.serial), a, b});
    } else {
        current.push_back({pairKey(pa.serial, pb.serial), b, a});
    }
}

// Uniform grid over the colliders, hashed so that the covered area does not matter: a
// collider covers the cells its box overlaps, and a pair is tested only in the first cell the
// two share, so once. Colliders of one body never meet, nor do two static colliders. A
// vehicle's parts count one by one, so a shot near a vehicle meets only the parts around it.
//
// Not every collider goes into the grid. The most numerous layers that meet neither themselves
// nor one another (the vehicles' parts, which only meet shots, pickups and holes) stay out and
// look up the cells they cover in the grid of the others instead. Within a bucket a run of
// entries of a layer that cannot touch the entry at hand is skipped as a whole, and so is a run
// of entries of its own body (a vehicle's parts side by side); a collider whose layer meets no
// layer present takes no part at all.
void PhysicsWorld::Impl::findPairs() {
    current.clear();
    large.clear();
    rawEntries.clear();
    queries.clear();
    const std::size_t n = proxies.size();
    if (n < 2) {
        return;
    }
    const std::array<std::uint32_t, 32>& layerCount = sums.layerCount;
    const std::uint32_t present = sums.present;
    const double sum = sums.extent;
    const Aabb all = sums.all;
    const float mean = static_cast<float>(sum / static_cast<double>(n));
    // Cells no smaller than the share of the occupied area each collider would have if spread
    // evenly, so that a sparse scene does not spread its colliders over many cells.
    const double area = (static_cast<double>(all.maxX) - all.minX) * (all.maxY - all.minY);
    const float share = std::isfinite(area) && area > 0
                            ? static_cast<float>(std::sqrt(area / static_cast<double>(n)))
                            : 0.0f;
    inverseCell = 1.0f / std::max({mean * kCellFactor, std::min(share, kExtentCap), 1e-3f});

    // The layers that look up rather than enter: taken by number of colliders, each that meets
    // none of those already taken, nor itself.
    std::uint32_t lookingUp = 0;
    {
        std::array<std::uint32_t, 32> order{};
        std::size_t layers = 0;
        for (std::uint32_t l = 0; l < 32; ++l) {
            if ((present >> l) & 1u) {
                // Insertion by number of colliders, most first (a handful of layers).
                std::size_t at = layers++;
                for (; at > 0 && layerCount[order[at - 1]] < layerCount[l]; --at) {
                    order[at] = order[at - 1];
                }
                order[at] = l;
            }
        }
        for (std::size_t k = 0; k < layers; ++k) {
            const std::uint32_t l = order[k];
            if ((layerMatrix[l] & present & ((1u << l) | lookingUp)) == 0) {
                lookingUp |= 1u << l;
            }
        }
    }
    const std::uint32_t entering = present & ~lookingUp;

    for (std::uint32_t i = 0; i < n; ++i) {
        Proxy& p = proxies[i];
        if ((layerMatrix[p.layer] & present) == 0) {
            continue; // in no cell: meets nothing
        }
        p.cx0 = cellOf(p.box.minX, inverseCell);
        p.cy0 = cellOf(p.box.minY, inverseCell);
        p.cx1 = cellOf(p.box.maxX, inverseCell);
        p.cy1 = cellOf(p.box.maxY, inverseCell);
        const std::int64_t cells =
            (std::int64_t{p.cx1} - p.cx0 + 1) * (std::int64_t{p.cy1} - p.cy0 + 1);
        if (cells > kMaxCellsPerProxy) {
            large.push_back(i);
            p.cx0 = std::numeric_limits<std::int32_t>::min(); // marks it large
            continue;
        }
        if ((lookingUp >> p.layer) & 1u) {
            if (layerMatrix[p.layer] & entering) {
                queries.push_back(i);
            }
            continue;
        }
        for (std::int32_t cy = p.cy0; cy <= p.cy1; ++cy) {
            for (std::int32_t cx = p.cx0; cx <= p.cx1; ++cx) {
                rawEntries.push_back({i, cx, cy, p.body, p.box, static_cast<std::uint8_t>(p.layer),
                                      cx == p.cx0, cy == p.cy0});
            }
        }
    }

    // With many colliders to look up, the table is kept sparse (up to eight buckets an entry):
    // most of their cells then find an empty bucket at once instead of another cell's entries.
    const std::size_t wanted =
        std::max(rawEntries.size(), std::min(rawEntries.size() * 8, queries.size()));
    std::size_t buckets = 64;
    while (buckets < wanted) {
        buckets *= 2;
    }
    const std::size_t mask = buckets - 1;
    bucketStart.assign(buckets + 1, 0);
    for (const GridEntry& e : rawEntries) {
        ++bucketStart[bucketOf(e.cx, e.cy, mask) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        bucketStart[b + 1] += bucketStart[b];
    }
    entries.resize(rawEntries.size());
    {
        // Scatter with a moving cursor per bucket; the cursors end where the next bucket starts.
        for (const GridEntry& e : rawEntries) {
            entries[bucketStart[bucketOf(e.cx, e.cy, mask)]++] = e;
        }
        for (std::size_t b = buckets; b > 0; --b) {
            bucketStart[b] = bucketStart[b - 1];
        }
        bucketStart[0] = 0;
    }
    runEnd.resize(entries.size());
    bodyRunEnd.resize(entries.size());

    // A pair of a collider and a grid entry in the cell (cx, cy), tested if it is theirs.
    // A shared cell is the first the two share when it is in the first column of one of them
    // and in the first row of one of them.

    // Bucket by bucket, walking the entries (most buckets of a sparse table are empty).
    for (std::uint32_t begin = 0, end = 0; begin < entries.size(); begin = end) {
        end = bucketStart[bucketOf(entries[begin].cx, entries[begin].cy, mask) + 1];
        if (end - begin < 2) {
            continue;
        }
        for (std::uint32_t i = end; i-- > begin;) {
            const bool sameLayer = i + 1 < end && entries[i + 1].layer == entries[i].layer;
            runEnd[i] = sameLayer ? runEnd[i + 1] : i + 1;
            bodyRunEnd[i] =
                sameLayer && entries[i + 1].body == entries[i].body ? bodyRunEnd[i + 1] : i + 1;
        }
        for (std::uint32_t i = begin; i + 1 < end; ++i) {
            const GridEntry ei = entries[i];
            const std::uint32_t row = layerMatrix[ei.layer];
            // The rest of its own run is of its own body: none of it can meet it.
            for (std::uint32_t j = bodyRunEnd[i]; j < end;) {
                const GridEntry& ej = entries[j];
                if (!((row >> ej.layer) & 1u)) {
                    j = runEnd[j];
                    continue;
                }
                if (ej.body == ei.body) {
                    j = bodyRunEnd[j];
                    continue;
                }
                ++j;
                if (ej.cx == ei.cx && ej.cy == ei.cy && (ei.firstX || ej.firstX) &&
                    (ei.firstY || ej.firstY) && boxesOverlap(ei.box, ej.box)) {
                    testPair(ei.proxy, ej.proxy);
                }
            }
        }
    }

    if (!entries.empty()) {
        for (const std::uint32_t q : queries) {
            const Proxy& p = proxies[q];
            const std::uint32_t row = layerMatrix[p.layer];
            for (std::int32_t cy = p.cy0; cy <= p.cy1; ++cy) {
                for (std::int32_t cx = p.cx0; cx <= p.cx1; ++cx) {
                    const bool firstX = cx == p.cx0;
                    const std::size_t b = bucketOf(cx, cy, mask);
                    for (std::uint32_t k = bucketStart[b]; k < bucketStart[b + 1]; ++k) {
                        const GridEntry& e = entries[k];
                        if (((row >> e.layer) & 1u) && e.body != p.body && e.cx == cx &&
                            e.cy == cy && (firstX || e.firstX) && (cy == p.cy0 || e.firstY) &&
                            boxesOverlap(p.box, e.box)) {
                            testPair(q, e.proxy);
                        }
                    }
                }
            }
        }
    }

    constexpr std::int32_t kLarge = std::numeric_limits<std::int32_t>::min();
    for (const std::uint32_t l : large) {
        const Proxy& pl = proxies[l];
        const std::uint32_t row = layerMatrix[pl.layer];
        for (std::uint32_t i = 0; i < n; ++i) {
            const Proxy& p = proxies[i];
            if (i == l || !((row >> p.layer) & 1u) || (p.cx0 == kLarge && i < l) ||
                p.body == pl.body || !boxesOverlap(p.box, pl.box)) {
                continue;
            }
            testPair(l, i);
        }
    }
}

namespace {

// By key (keys are unique, so any sort gives the same order). Many hits at once (a volley of
// shots fired into a crowd of parts) are sorted by radix, 11 bits a pass, skipping the passes
// whose digits are the same in every key.
void sortByKey(std::vector<PairHit>& hits, std::vector<PairHit>& scratch) {
    if (hits.size() < 4096) {
        std::sort(hits.begin(), hits.end(),
                  [](const PairHit& x, const PairHit& y) { return x.key < y.key; });
        return;
    }
    std::uint64_t any = 0;
    std::uint64_t every = ~std::uint64_t{0};
    for (const PairHit& h : hits) {
        any |= h.key;
        every &= h.key;
    }
    const std::uint64_t varying = any ^ every;
    constexpr int kBits = 11;
    constexpr std::uint64_t kMask = (1u << kBits) - 1;
    scratch.resize(hits.size());
    for (int shift = 0; shift < 64; shift += kBits) {
        if (((varying >> shift) & kMask) == 0) {
            continue;
        }
        std::array<std::uint32_t, (1u << kBits) + 1> start{};
        for (const PairHit& h : hits) {
            ++start[((h.key >> shift) & kMask) + 1];
        }
        for (std::size_t d = 0; d < (1u << kBits); ++d) {
            start[d + 1] += start[d];
        }
        for (const PairHit& h : hits) {
            scratch[start[(h.key >> shift) & kMask]++] = h;
        }
        hits.swap(scratch);
    }
}

} // namespace

// The pairs touching now, sorted, against those touching after the last step: the new ones
// are reported, in pair order (by the colliders' serials, lower first).
void PhysicsWorld::Impl::collectReports() {
    sortByKey(current, sortScratch);
    nextTouching.clear();
    reports.clear();
    std::size_t old = 0;
    for (const PairHit& hit : current) {
        while (old < touching.size() && touching[old] < hit.key) {
            ++old;
        }
        nextTouching.push_back(hit.key);
        if (old < touching.size() && touching[old] == hit.key) {
            continue;
        }
        const Proxy& a = proxies[hit.a];
        const Proxy& b = proxies[hit.b];
        reports.push_back({colliders[a.slot].collider, colliders[b.slot].collider, a.bodyEntity,
                           b.bodyEntity, a.slot, b.slot, a.serial, b.serial});
    }
    touching.swap(nextTouching);
    ended.clear();
}

namespace {

// Hands one side of a contact to the started, enabled components of that side's body entity.
void deliver(Entity& bodyEntity, const engine::Contact& contact) {
    const auto& components = bodyEntity.components();
    const std::size_t n = components.size(); // components added by a hook wait for next time
    for (std::size_t i = 0; i < n && i < components.size(); ++i) {
        engine::Component* c = components[i].get();
        if (c->started() && c->isActiveAndEnabled()) {
            c->onContactBegin(contact);
        }
    }
}

} // namespace

// Hooks may create, destroy (deferred) or deactivate anything; each side is checked just before
// it is told, so a collider disabled by an earlier hook ends its contacts silently.
void PhysicsWorld::Impl::dispatchReports() {
    if (reports.empty()) {
        return;
    }
    dispatching = true;
    abortDispatch = false;
    const auto live = [this](std::uint32_t slot, std::uint32_t serial, const Collider* c) {
        if (!c || slot >= colliders.size()) {
            return false;
        }
        const ColliderSlot& s = colliders[slot];
        return s.collider == c && s.enabled && s.serial == serial;
    };
    for (std::size_t r = 0; r < reports.size() && !abortDispatch; ++r) {
        const Report rep = reports[r];
        for (int side = 0; side < 2 && !abortDispatch; ++side) {
            Collider* a = rep.a.get();
            Collider* b = rep.b.get();
            Entity* own = (side == 0 ? rep.bodyEntityA : rep.bodyEntityB).get();
            Entity* other = (side == 0 ? rep.bodyEntityB : rep.bodyEntityA).get();
            if (!live(rep.slotA, rep.serialA, a) || !live(rep.slotB, rep.serialB, b) || !own ||
                !other) {
                break;
            }
            engine::Contact contact;
            contact.ownCollider = side == 0 ? a : b;
            contact.otherCollider = side == 0 ? b : a;
            contact.otherEntity = &contact.otherCollider->entity();
            contact.otherBodyEntity = other;
            deliver(*own, contact);
        }
    }
    reports.clear();
    dispatching = false;
}

// ---------------------------------------------------------------------------------------
// Queries

bool PhysicsWorld::Impl::currentShape(const ColliderSlot& slot, LayerMask mask, Shape& out) const {
    if (!slot.collider || !slot.enabled) {
        return false;
    }
    Entity& e = slot.collider->entity();
    if (!mask.contains(e.layer()) || goneUp(e)) {
        return false;
    }
    const ShapeInputs in = inputsOf(*slot.collider, slot.kind, e);
    out = slot.cache.shapeKept && sameInputs(in, slot.cache.inputs) ? slot.cache.shape
                                                                    : shapeOf(in, slot.kind);
    return true;
}

// ---------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(engine::Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

PhysicsWorld::~PhysicsWorld() {
    for (ColliderSlot& s : impl_->colliders) {
        if (s.collider) {
            s.collider->slot_ = -1;
        }
    }
    for (Body* b : impl_->bodies) {
        if (b) {
            b->slot_ = -1;
        }
    }
}

PhysicsWorld& PhysicsWorld::of(engine::Engine& engine) {
    if (PhysicsWorld* w = engine.system<PhysicsWorld>()) {
        return *w;
    }
    return engine.addSystem<PhysicsWorld>(engine);
}

void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        return;
    }
    const auto ua = static_cast<std::size_t>(a);
    const auto ub = static_cast<std::size_t>(b);
    if (collide) {
        impl_->layerMatrix[ua] |= 1u << b;
        impl_->layerMatrix[ub] |= 1u << a;
    } else {
        impl_->layerMatrix[ua] &= ~(1u << b);
        impl_->layerMatrix[ub] &= ~(1u << a);
    }
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    return (impl_->layerMatrix[static_cast<std::size_t>(layerIndex(a))] >> layerIndex(b)) & 1u;
}

Collider* PhysicsWorld::overlapPoint(Vec2 point, LayerMask mask) const {
    Shape s;
    for (const ColliderSlot& slot : impl_->colliders) {
        if (impl_->currentShape(slot, mask, s) && containsPoint(s, point)) {
            return slot.collider;
        }
    }
    return nullptr;
}

std::vector<Collider*> PhysicsWorld::overlapPointAll(Vec2 point, LayerMask mask) const {
    std::vector<Collider*> out;
    Shape s;
    for (const ColliderSlot& slot : impl_->colliders) {
        if (impl_->currentShape(slot, mask, s) && containsPoint(s, point)) {
            out.push_back(slot.collider);
        }
    }
    return out;
}

RayHit PhysicsWorld::raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) const {
    RayHit hit;
    const float len = direction.length();
    if (len == 0 || !std::isfinite(len)) {
        hit.collider = overlapPoint(origin, mask);
        hit.point = origin;
        return hit;
    }
    const Vec2 dir = direction / len;
    const float maxDistance = std::max(0.0f, distance);
    Shape s;
    float best = std::numeric_limits<float>::infinity();
    for (const ColliderSlot& slot : impl_->colliders) {
        if (!impl_->currentShape(slot, mask, s)) {
            continue;
        }
        const float t = rayDistance(s, origin, dir, maxDistance);
        if (t >= 0 && t < best) {
            best = t;
            hit.collider = slot.collider;
        }
    }
    if (hit.collider) {
        hit.distance = best;
        hit.point = origin + dir * best;
    }
    return hit;
}

int PhysicsWorld::colliderCount() const {
    return static_cast<int>(impl_->colliders.size() - impl_->deadColliders);
}

int PhysicsWorld::touchingPairCount() const {
    if (impl_->ended.empty()) {
        return static_cast<int>(impl_->touching.size());
    }
    return static_cast<int>(
        std::count_if(impl_->touching.begin(), impl_->touching.end(),
                      [this](std::uint64_t key) { return !impl_->hasEnded(key); }));
}

void PhysicsWorld::physicsStep(float dt) {
    impl_->step(dt);
}

// Every collider is about to be destroyed: contacts end silently and nothing more is reported.
void PhysicsWorld::sceneUnloading() {
    impl_->touching.clear();
    impl_->ended.clear();
    impl_->abortDispatch = true;
}

} // namespace physics
