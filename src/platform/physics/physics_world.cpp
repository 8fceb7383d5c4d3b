#include "platform/physics/physics_world.h"

#include <algorithm>
#include <bit>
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

int layerIndex(int layer) {
    return layer >= 0 && layer < 32 ? layer : 0;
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

namespace {

// Hands one side of a contact to the started, enabled components of that side's body entity
// that listen for contacts.
void deliver(Entity& bodyEntity, const engine::Contact& contact) {
    const auto& components = bodyEntity.components();
    const std::size_t n = components.size(); // components added by a hook wait for next time
    const auto tell = [&contact](engine::Component* c) {
        if (c->hearsContacts() && c->started() && c->isActiveAndEnabled()) {
            c->onContactBegin(contact);
        }
    };
    // Only the components named are read (a hero's entity carries a dozen, one of which hears).
    if (n <= 32) {
        for (std::uint32_t m = bodyEntity.contactHearers(); m != 0; m &= m - 1) {
            tell(components[static_cast<std::size_t>(std::countr_zero(m))].get());
        }
        return;
    }
    for (std::size_t i = 0; i < n && i < components.size(); ++i) {
        tell(components[i].get());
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
