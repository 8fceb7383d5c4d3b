#include "platform/engine/entity.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/component.h"
#include "platform/engine/engine_impl.h"

namespace engine {

namespace {

// Lineage stamps are unique across every engine of the process: a stamp that changed never
// comes back.
std::uint64_t gLineage = 0;

} // namespace

Entity::Entity(Engine& engine, std::string name, std::uint64_t seq)
    : engine_(&engine), name_(std::move(name)), seq_(seq), lineage_(++gLineage) {}

Entity::~Entity() = default;

void Entity::setTag(std::string tag) {
    if (tag == tag_) {
        return;
    }
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    engine_->impl().index.retagged(*this, old);
}

void Entity::renewLineage() {
    stampLineage(++gLineage);
}

// Down the tree by recursion: hierarchies are a few levels deep, and no list is allocated.
void Entity::stampLineage(std::uint64_t stamp) {
    lineage_ = stamp;
    for (Entity* c : children()) {
        c->stampLineage(stamp);
    }
}

void Entity::childrenChanged() {
    childrenStamp_ = ++gLineage;
}

void Entity::setActive(bool active) {
    if (active_ == active) {
        return;
    }
    const bool was = activeInHierarchy_;
    active_ = active;
    notifyActiveChanged(was);
}

// Refreshes the activity flags below this entity and runs the enable or disable hooks there
// when its activity in the hierarchy changed. Every flag is right before the first hook runs.
void Entity::notifyActiveChanged(bool wasActive) {
    const bool now = active_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == wasActive) {
        activeInHierarchy_ = now;
        return;
    }
    std::vector<Entity*> stack{this};
    while (!stack.empty()) {
        Entity* e = stack.back();
        stack.pop_back();
        if (e != this && !e->active_) {
            continue; // its own flag keeps that branch inactive either way
        }
        if (e->tagged_ && e->activeInHierarchy_ != now) {
            engine_->impl().index.placementChanged();
        }
        e->activeInHierarchy_ = now;
        const std::vector<Entity*>& children = e->children();
        stack.insert(stack.end(), children.begin(), children.end());
    }
    stack.push_back(this);
    while (!stack.empty()) {
        Entity* e = stack.back();
        stack.pop_back();
        if (e != this && !e->active_) {
            continue; // its own flag keeps that branch inactive either way
        }
        for (const auto& c : e->components_) {
            if (c->destroyed_ || !c->awoken_ || !c->enabled_) {
                continue;
            }
            if (now && !c->enabledCalled_) {
                c->enabledCalled_ = true;
                c->onEnable();
            } else if (!now && c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
        }
        const std::vector<Entity*>& children = e->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back(*it);
        }
    }
}

// The same arithmetic, in the same order, as walking the chain afresh: the parent's world
// position plus its rotation of the scaled local position, and so on up.
void Entity::refreshWorld() const {
    const Entity& p = *parent_;
    const Vec3 pp = p.position();
    const Quat pr = p.rotation();
    const Vec3 ps = p.lossyScale();
    world_.position = pp + pr.rotate(scale(ps, localPosition_));
    world_.rotation = (pr * localRotation_).normalized();
    world_.scale = scale(ps, localScale_);
    worldStale_ = false;
    p.childRefreshed_ = true;
}

// A tagged entity whose world position may move tells the engine (see placementVersion). One
// whose kept position was never read since the last change needs not: nobody saw it.
void Entity::markWorldStale() {
    if (tagged_ && (!worldStale_ || !parent_)) {
        engine_->impl().index.placementChanged();
    }
    worldStale_ = true;
    ++worldVersion_;
    // Only a child that was refreshed since the children were last marked can be fresh: the
    // others (a muzzle whose place is read only when it fires) are not visited at all.
    if (!childRefreshed_) {
        return;
    }
    childRefreshed_ = false;
    if (hasChildHoles_) {
        closeChildHoles();
    }
    // Asked for all at once, so that the children's flags arrive together rather than one
    // after another (a moving vehicle marks every part it carries).
    for (Entity* c : children_) {
        __builtin_prefetch(&c->worldStale_);
    }
    for (Entity* c : children_) {
        if (!c->worldStale_) {
            c->markWorldStale();
        }
    }
}

void Entity::setPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    worldChanged();
}

void Entity::setRotation(Quat r) {
    r = r.normalized();
    localRotation_ = parent_ ? (parent_->rotation().conjugate() * r).normalized() : r;
    worldChanged();
}

Vec3 Entity::transformPoint(Vec3 local) const {
    return position() + rotation().rotate(scale(lossyScale(), local));
}

Vec3 Entity::inverseTransformPoint(Vec3 world) const {
    const Vec3 d = rotation().conjugate().rotate(world - position());
    const Vec3 s = lossyScale();
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {safeDiv(d.x, s.x), safeDiv(d.y, s.y), safeDiv(d.z, s.z)};
}

void Entity::rotate(Vec3 eulerDegrees) {
    setLocalRotation(localRotation_ *
                     Quat::fromEuler(eulerDegrees.x, eulerDegrees.y, eulerDegrees.z));
}

void Entity::setParent(Entity* parent, bool keepWorld) {
    if (parent == parent_ || parent == this || (parent && parent->isChildOf(this))) {
        return;
    }
    assert(!parent || &parent->engine() == engine_);
    const bool wasActive = activeInHierarchy_;
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();

    engine_->impl().index.unlink(*this);
    parent_ = parent;
    engine_->impl().index.link(*this);
    renewLineage();
    markWorldStale();

    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                       safeDiv(worldScale.z, ps.z)};
        markWorldStale();
    }
    notifyActiveChanged(wasActive);
}

Entity* Entity::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    return children_[static_cast<std::size_t>(index)];
}

void Entity::leaveChildren(Entity& child) {
    std::size_t at = child.childSlot_;
    if (at >= children_.size() || children_[at] != &child) {
        at = static_cast<std::size_t>(std::find(children_.begin(), children_.end(), &child) -
                                      children_.begin());
        if (at == children_.size()) {
            return;
        }
    }
    children_[at] = nullptr;
    hasChildHoles_ = true;
    if (++childHoles_ * 2 >= children_.size()) {
        closeChildHoles();
    }
}

void Entity::closeChildHoles() const {
    std::erase(children_, nullptr);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        children_[i]->childSlot_ = i;
    }
    childHoles_ = 0;
    hasChildHoles_ = false;
}

Entity* Entity::findChild(std::string_view name) const {
    for (Entity* c : children()) {
        if (c->name_ == name) {
            return c;
        }
    }
    return nullptr;
}

int Entity::siblingIndex() const {
    const auto& siblings = parent_ ? parent_->children() : engine_->roots();
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return static_cast<int>(it - siblings.begin());
}

void Entity::setSiblingIndex(int index) {
    if (!parent_) {
        engine_->impl().index.moveRoot(*this, index);
        return;
    }
    parent_->children(); // no holes
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        siblings[i]->childSlot_ = i;
    }
    parent_->childrenChanged();
}

bool Entity::isChildOf(const Entity* ancestor) const {
    for (const Entity* e = parent_; e; e = e->parent_) {
        if (e == ancestor) {
            return true;
        }
    }
    return false;
}

void Entity::attach(std::unique_ptr<Component> component, std::uint8_t stepHooks,
                    TypeKey classKey) {
    Component& c = *component;
    c.entity_ = this;
    c.stepHooks_ = stepHooks;
    c.classKey_ = classKey;
    if (components_.empty()) {
        components_.reserve(4); // room for a usual entity's components at once
    }
    components_.push_back(std::move(component));
    if (const std::size_t i = components_.size() - 1; i >= 32) {
        contactHearers_ = ~std::uint32_t{0};
    } else if (c.hearsContacts()) {
        contactHearers_ |= std::uint32_t{1} << i;
    }
    renewLineage();
    engine_->impl().componentAttached(c);
}

void Entity::recountContactHearers() {
    if (components_.size() > 32) {
        contactHearers_ = ~std::uint32_t{0};
        return;
    }
    contactHearers_ = 0;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (components_[i]->hearsContacts()) {
            contactHearers_ |= std::uint32_t{1} << i;
        }
    }
}

} // namespace engine
