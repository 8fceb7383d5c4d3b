// Where an engine keeps its entities and components (internal to src/platform/engine): every
// entity and every component in creation order, the roots in their order, the entities by
// tag, and the components that have each step hook, which the frame walks.
//
// Entities, roots and components keep their creation order; one that goes leaves a hole
// (nullptr) that is squeezed out once holes make up half of the list (see queue_rules.h), so
// that removing many at once costs time in proportion to how many go. A list walked by index
// while hooks run may grow meanwhile, never shrink: nothing is removed before the frame's
// destructions take effect.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/entity.h"

namespace engine {

class Engine;

class EntityIndex {
public:
    EntityIndex() = default;
    EntityIndex(const EntityIndex&) = delete;
    EntityIndex& operator=(const EntityIndex&) = delete;

    // Entities and the hierarchy.
    Entity* create(Engine& owner, std::string&& name, Entity* parent) {
        auto owned = std::unique_ptr<Entity>(new Entity(owner, std::move(name), ++entitySeq_));
        Entity* e = owned.get();
        e->slot_ = entities_.size();
        entities_.push_back(std::move(owned));
        e->parent_ = parent;
        e->activeInHierarchy_ = !parent || parent->activeInHierarchy_;
        link(*e);
        return e;
    }
    std::size_t entityCount() const { return entities_.size() - entityHoles_; }
    // The entity joins (link) or leaves (unlink) its parent's children, or the roots.
    void link(Entity& e);
    void unlink(Entity& e);
    const std::vector<Entity*>& roots() const;
    void moveRoot(Entity& e, int index);

    // Look-ups by name and tag (see Engine).
    Entity* find(std::string_view name) const;
    Entity* findWithTag(std::string_view tag) const;
    std::vector<Entity*> findAllWithTag(std::string_view tag) const;
    int countWithTag(std::string_view tag) const;
    const std::vector<Entity*>* tagged(std::string_view tag) const;
    void retagged(Entity& e, const std::string& oldTag);

    // See Engine::placementVersion.
    std::uint64_t placementVersion() const { return placementVersion_; }
    void placementChanged() { ++placementVersion_; }

    // Components and their step hooks.
    void add(Component& c) {
        c.slot_ = components_.size();
        components_.push_back(&c);
        for (std::size_t h = 0; h < Component::kStepHooks; ++h) {
            if ((c.stepHooks_ >> h) & 1u) {
                c.hookSlot_[h] = hookLists_[h].size();
                hookLists_[h].push_back(&c);
            }
        }
    }
    const std::vector<Component*>& components() const { return components_; }
    const std::vector<Component*>& withHook(Component::StepHook hook) const {
        return hookLists_[hook];
    }

    // At the end of a flush of destructions, frees what died among `dying` (the entities that
    // died or lost a component, each once, in creation order, which is the order their ids go
    // back to the pool): the tag lists let go of the dead ones, each destroyed component is
    // freed, each dead entity is freed whole, and the holes are squeezed out once they are
    // worth it.
    void freeDying(const std::vector<Entity*>& dying);

private:
    void forgetTagged(const std::vector<Entity*>& dying);
    void dropComponent(Component& c);
    void compactRoots() const;
    void compactComponents();

    std::vector<std::unique_ptr<Entity>> entities_;
    std::size_t entityHoles_ = 0;
    std::uint64_t entitySeq_ = 0;
    mutable std::vector<Entity*> roots_;
    mutable std::size_t rootHoles_ = 0;
    std::vector<Component*> components_;
    std::array<std::vector<Component*>, Component::kStepHooks> hookLists_;
    std::size_t componentHoles_ = 0;
    // Entities by tag ("Untagged" is not indexed), each list in creation order.
    std::map<std::string, std::vector<Entity*>, std::less<>> tagged_;
    std::uint64_t placementVersion_ = 0;
};

} // namespace engine
