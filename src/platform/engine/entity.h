// A scene node: name, tag, layer, active flag, a transform with a parent and ordered
// children, and the components attached to it. Entities are created and destroyed through
// the Engine; destruction takes effect at the end of the frame, so indexes of children stay
// stable within the frame in which some of them are destroyed.
//
// What the frame reads often is kept rather than recomputed: the world transform is worked
// out once after a change of the entity's own values or of an ancestor's, with the very same
// arithmetic as a fresh walk up the chain; activity in the hierarchy is a flag refreshed
// whenever an own flag or a parent changes; and `lineage()` is a stamp that
// changes whenever the entity or an ancestor is re-parented or gains or loses a component, so
// that a component may keep what it found up its parent chain while the stamp holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/type_key.h"

namespace engine {

class Component;
class Engine;
// The step hooks a component class has (see Component::StepHook); defined in component.h.
template <class T> constexpr std::uint8_t stepHooksOf();
template <class T> T* componentCast(Component* c);

class Entity final : public Object {
public:
    ~Entity() override;
    Engine& engine() const { return *engine_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool destroyRequested() const { return destroyRequested_; }

    // Transform, local to the parent.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        worldChanged();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat r) {
        localRotation_ = r.normalized();
        worldChanged();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        worldChanged();
    }

    // Transform in world space.
    Vec3 position() const {
        if (!parent_) {
            return localPosition_;
        }
        return world().position;
    }
    void setPosition(Vec3 p);
    Quat rotation() const {
        if (!parent_) {
            return localRotation_;
        }
        return world().rotation;
    }
    void setRotation(Quat r);
    Vec3 lossyScale() const {
        if (!parent_) {
            return localScale_;
        }
        return world().scale;
    }
    // A count that moves whenever the world transform may have changed (on every change of the
    // entity's own transform and on the first change of an ancestor's after the entity's world
    // values were last worked out). While worldUnchangedSince(v) holds for the count v read
    // after reading the world values, they are still what was read: what is made from them
    // can be kept without reading them again.
    std::uint32_t worldVersion() const { return worldVersion_; }
    bool worldUnchangedSince(std::uint32_t version) const {
        return version == worldVersion_ && !(worldStale_ && parent_);
    }
    Vec3 right() const { return rotation().rotate({1, 0, 0}); }
    Vec3 up() const { return rotation().rotate({0, 1, 0}); }
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    // Turns about the entity's own axes by Euler angles in degrees.
    void rotate(Vec3 eulerDegrees);

    // Hierarchy. Children keep their order; a new child goes last.
    Entity* parent() const { return parent_; }
    void setParent(Entity* parent, bool keepWorld = true);
    int childCount() const { return static_cast<int>(children().size()); }
    Entity* child(int index) const;
    const std::vector<Entity*>& children() const {
        if (hasChildHoles_) {
            closeChildHoles();
        }
        return children_;
    }
    // Changes whenever a child comes, goes or moves in the order; 0 for an entity that never
    // had one. Stamps are unique in the process, so what was found among the children of
    // any entity holds while its stamp is the one it was found under.
    std::uint64_t childrenStamp() const { return childrenStamp_; }
    // Changes whenever this entity or an ancestor is re-parented or gains or loses a component.
    std::uint64_t lineage() const { return lineage_; }
    Entity* findChild(std::string_view name) const; // a direct child by name
    int siblingIndex() const;
    void setSiblingIndex(int index);
    bool isChildOf(const Entity* ancestor) const;

    // Components. A destroyed component stays findable until it is freed at the end of the
    // frame, so destroy hooks still see the whole entity.
    template <class T, class... Args> T* addComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        attach(std::move(owned), stepHooksOf<T>(), typeKeyOf<T>());
        return raw;
    }
    template <class T> T* getComponent() const {
        for (const auto& c : components_) {
            if (T* t = componentCast<T>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }
    // On this entity or its nearest ancestor that has one.
    template <class T> T* getComponentInParent() const {
        for (const Entity* e = this; e; e = e->parent_) {
            if (T* t = e->getComponent<T>()) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T> T* getComponentInChildren() const {
        if (T* t = getComponent<T>()) {
            return t;
        }
        for (Entity* c : children()) {
            if (T* t = c->getComponentInChildren<T>()) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (T* t = componentCast<T>(c.get())) {
                out.push_back(t);
            }
        }
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Bit i set: component i (of the first 32) declares onContactBegin (see
    // Component::hearsContacts); every bit is set once there are more. The physics reads only
    // the components it names when it tells this entity of a contact.
    std::uint32_t contactHearers() const { return contactHearers_; }

private:
    friend class EngineImpl;
    friend class EntityIndex;
    Entity(Engine& engine, std::string name, std::uint64_t seq);
    void attach(std::unique_ptr<Component> component, std::uint8_t stepHooks, TypeKey classKey);
    void notifyActiveChanged(bool wasActive);
    void renewLineage();
    // A leaving child leaves a hole where it stood (see children_), closed when the list is
    // next read.
    void leaveChildren(Entity& child);
    void closeChildHoles() const;
    void stampLineage(std::uint64_t stamp);
    void childrenChanged();
    void recountContactHearers();

    // The kept world transform of an entity with a parent. Invariants: when an entity's is
    // stale, so is every descendant's, so marking stops at the first stale one; and a child is
    // fresh only if it was refreshed since its parent last marked its children, so marking
    // visits the children only then (childRefreshed_).
    struct World {
        Vec3 position;
        Quat rotation;
        Vec3 scale{1, 1, 1};
    };
    const World& world() const {
        if (worldStale_) {
            refreshWorld();
        }
        return world_;
    }
    void refreshWorld() const;
    // A root's own flag means nothing (its world values are its local ones): its children are
    // told every time.
    void worldChanged() {
        if (!worldStale_ || !parent_) {
            markWorldStale();
        }
    }
    void markWorldStale();

    // What every frame reads (activity, the hierarchy, the transform) comes first, so that it
    // shares as few cache lines as it can; names, tags and bookkeeping follow.
    Engine* engine_;
    Entity* parent_ = nullptr;
    // Children in order. One that leaves is replaced by nullptr and the holes are closed, all
    // at once, when the list is next read (or once they are half of it), so that a burst of
    // children leaving a large parent (a volley of shots expiring) costs one pass, not one
    // each; whatever reads the list sees it as if each had been taken out at once.
    mutable std::vector<Entity*> children_;
    std::uint64_t childrenStamp_ = 0; // see childrenStamp()
    bool active_ = true;
    bool activeInHierarchy_ = true; // own flag and every ancestor's
    bool destroyRequested_ = false;
    bool dead_ = false;   // its destroy hooks have run; freed at the end of the flush
    bool tagged_ = false; // its tag is indexed (see Engine::placementVersion)
    mutable bool hasChildHoles_ = false;  // children_ holds nullptr entries (childHoles_ of them)
    mutable bool childRefreshed_ = false; // a child's world was refreshed since they were marked
    mutable bool worldStale_ = true;
    std::uint32_t worldVersion_ = 0; // see worldVersion()
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_{1, 1, 1};
    mutable World world_;
    std::vector<std::unique_ptr<Component>> components_;
    std::uint32_t contactHearers_ = 0; // see contactHearers()
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    std::uint64_t seq_;                    // creation order within the engine
    std::uint64_t lineage_ = 0;            // see lineage()
    std::size_t slot_ = 0;                 // index in the engine's entity list
    std::ptrdiff_t rootSlot_ = -1;         // index in the engine's root list; -1: not a root
    mutable std::size_t childSlot_ = 0;    // index in its parent's children_
    mutable std::uint32_t childHoles_ = 0; // nullptr entries in children_
};

} // namespace engine
