// The entity index, and Engine's calls that create entities and look them up.
#include "platform/engine/entity_index.h"

#include <algorithm>
#include <iterator>

#include "platform/engine/engine_impl.h"
#include "platform/engine/queue_rules.h"

namespace engine {
namespace {

// The tag every entity starts with; it is not indexed.
constexpr std::string_view kUntagged = "Untagged";

} // namespace

using queue_rules::worthCompacting;

// ---------------------------------------------------------------------------------------
// Engine's calls

Entity* Engine::createEntity(std::string name, Entity* parent) {
    return impl_->index.create(*this, std::move(name), parent);
}
Entity* Engine::find(std::string_view name) const {
    return impl_->index.find(name);
}
Entity* Engine::findWithTag(std::string_view tag) const {
    return impl_->index.findWithTag(tag);
}
std::vector<Entity*> Engine::findAllWithTag(std::string_view tag) const {
    return impl_->index.findAllWithTag(tag);
}
int Engine::countWithTag(std::string_view tag) const {
    return impl_->index.countWithTag(tag);
}
const std::vector<Entity*>* Engine::tagged(std::string_view tag) const {
    return impl_->index.tagged(tag);
}
std::uint64_t Engine::placementVersion() const {
    return impl_->index.placementVersion();
}
const std::vector<Entity*>& Engine::roots() const {
    return impl_->index.roots();
}
std::size_t Engine::entityCount() const {
    return impl_->index.entityCount();
}
// Unlike roots(), this list can hold nullptr entries: a freed component leaves its slot empty
// until the next compaction, so whoever walks it has to skip them.
const std::vector<Component*>& Engine::componentList() const {
    return impl_->index.components();
}

// ---------------------------------------------------------------------------------------
// Entities and the hierarchy

void EntityIndex::link(Entity& e) {
    // parent_ must already be set, since it alone decides which list the entity joins. The slot is
    // taken from the raw list, holes included: with {a, nullptr, c} the new child gets slot 3.
    if (e.parent_) {
        e.childSlot_ = e.parent_->children_.size();
        e.parent_->children_.push_back(&e);
        e.parent_->childrenChanged();
        return;
    }
    e.rootSlot_ = static_cast<std::ptrdiff_t>(roots_.size());
    roots_.push_back(&e);
}

// Reads parent_ to know which list to leave, so it has to run while the old parent is still set.
// For a root, the slot of -1 afterwards makes a second call do nothing, which keeps rootHoles_
// exact.
void EntityIndex::unlink(Entity& e) {
    if (e.parent_) {
        e.parent_->leaveChildren(e);
        e.parent_->childrenChanged();
        return;
    }
    if (e.rootSlot_ >= 0) {
        roots_[static_cast<std::size_t>(e.rootSlot_)] = nullptr;
        e.rootSlot_ = -1;
        ++rootHoles_;
    }
}

// The returned list has no holes at the moment of the call, but it is the live one: a root that
// leaves while a caller still walks it turns into nullptr in place.
const std::vector<Entity*>& EntityIndex::roots() const {
    if (rootHoles_ > 0) {
        compactRoots();
    }
    return roots_;
}

void EntityIndex::compactRoots() const {
    std::erase(roots_, nullptr);
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        roots_[i]->rootSlot_ = static_cast<std::ptrdiff_t>(i);
    }
    rootHoles_ = 0;
}

// The entity must be a root, as its rootSlot_ is used as an offset. Compacting first makes that
// slot and the index count living roots only.
void EntityIndex::moveRoot(Entity& e, int index) {
    compactRoots();
    roots_.erase(roots_.begin() + e.rootSlot_);
    // The index is a position among the other roots, since the entity is already out. With {a, b,
    // c}, moving a to 1 gives {b, a, c}; an index of 99 is clamped to 2 and puts it last.
    index = std::clamp(index, 0, static_cast<int>(roots_.size()));
    roots_.insert(roots_.begin() + index, &e);
    // There are no holes left to squeeze out here; this pass is for renumbering the slots shifted
    // by the erase and the insert.
    compactRoots();
}

// ---------------------------------------------------------------------------------------
// Look-ups by name and tag

void EntityIndex::retagged(Entity& e, const std::string& oldTag) {
    // Expects tag_ to hold the new tag already, with the former one passed in. Lists are sorted by
    // seq_, which is unique to each entity, so a binary search finds the exact place and an entity
    // tagged late still stands in creation order.
    ++placementVersion_;
    e.tagged_ = e.tag_ != kUntagged;
    auto earlier = [](const Entity* a, const Entity* b) { return a->seq_ < b->seq_; };
    if (oldTag != kUntagged) {
        if (auto it = tagged_.find(oldTag); it != tagged_.end()) {
            auto& list = it->second;
            auto at = std::lower_bound(list.begin(), list.end(), &e, earlier);
            if (at != list.end() && *at == &e) {
                list.erase(at);
            }
        }
    }
    if (e.tag_ != kUntagged) {
        auto& list = tagged_[e.tag_];
        list.insert(std::upper_bound(list.begin(), list.end(), &e, earlier), &e);
    }
}

// nullptr means the tag is not indexed and the caller must scan all entities; an empty list means
// nobody has the tag. Lists stay in the map even when emptied, so a pointer to one remains valid,
// but the shared empty list returned for an unseen tag never fills up later.
const std::vector<Entity*>* EntityIndex::tagged(std::string_view tag) const {
    static const std::vector<Entity*> none;
    if (tag == kUntagged) {
        return nullptr;
    }
    auto it = tagged_.find(tag);
    return it == tagged_.end() ? &none : &it->second;
}

// A linear scan in creation order, so among active entities sharing a name the oldest wins. Freed
// entities leave empty slots, hence the null test.
Entity* EntityIndex::find(std::string_view name) const {
    for (const auto& e : entities_) {
        if (e && e->name_ == name && e->activeInHierarchy()) {
            return e.get();
        }
    }
    return nullptr;
}

// Both paths go in creation order and skip inactive entities, so an indexed tag and the unindexed
// default one give the same kind of answer: the oldest active match.
Entity* EntityIndex::findWithTag(std::string_view tag) const {
    if (const std::vector<Entity*>* list = tagged(tag)) {
        for (Entity* e : *list) {
            if (e->activeInHierarchy()) {
                return e;
            }
        }
        return nullptr;
    }
    for (const auto& e : entities_) {
        if (e && e->tag_ == tag && e->activeInHierarchy()) {
            return e.get();
        }
    }
    return nullptr;
}

std::vector<Entity*> EntityIndex::findAllWithTag(std::string_view tag) const {
    std::vector<Entity*> out;
    if (const std::vector<Entity*>* list = tagged(tag)) {
        for (Entity* e : *list) {
            if (e->activeInHierarchy()) {
                out.push_back(e);
            }
        }
        return out;
    }
    for (const auto& e : entities_) {
        if (e && e->tag_ == tag && e->activeInHierarchy()) {
            out.push_back(e.get());
        }
    }
    return out;
}

int EntityIndex::countWithTag(std::string_view tag) const {
    int n = 0;
    if (const std::vector<Entity*>* list = tagged(tag)) {
        for (const Entity* e : *list) {
            n += e->activeInHierarchy() ? 1 : 0;
        }
        return n;
    }
    for (const auto& e : entities_) {
        if (e && e->tag_ == tag && e->activeInHierarchy()) {
            ++n;
        }
    }
    return n;
}

// ---------------------------------------------------------------------------------------
// Components

void EntityIndex::dropComponent(Component& c) {
    // Only the index entries are cleared; the entity's components_ still owns the object. It must
    // therefore run before the component is freed, while its slots can be read. stepHooks_ of
    // binary 101 clears entries in hook lists 0 and 2.
    components_[c.slot_] = nullptr;
    for (std::size_t h = 0; h < Component::kStepHooks; ++h) {
        if ((c.stepHooks_ >> h) & 1u) {
            hookLists_[h][c.hookSlot_[h]] = nullptr;
        }
    }
    ++componentHoles_;
}

void EntityIndex::compactComponents() {
    std::erase(components_, nullptr);
    for (std::size_t i = 0; i < components_.size(); ++i) {
        components_[i]->slot_ = i;
    }
    // Holes in the hook lists are not counted separately; they are closed along with the main
    // list, and hookSlot_ is renumbered because dropComponent and later removals index by it.
    for (std::size_t h = 0; h < Component::kStepHooks; ++h) {
        std::vector<Component*>& list = hookLists_[h];
        std::erase(list, nullptr);
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i]->hookSlot_[h] = i;
        }
    }
    componentHoles_ = 0;
}

// ---------------------------------------------------------------------------------------
// Freeing

void EntityIndex::forgetTagged(const std::vector<Entity*>& dying) {
    std::vector<std::vector<Entity*>*> tagLists;
    for (const Entity* e : dying) {
        if (e->dead_ && e->tag_ != kUntagged) {
            if (auto it = tagged_.find(e->tag_); it != tagged_.end()) {
                tagLists.push_back(&it->second);
            }
        }
    }
    // Sorting serves only to bring equal pointers together. If 200 dying entities share one tag,
    // its list is collected 200 times but swept once.
    std::sort(tagLists.begin(), tagLists.end());
    tagLists.erase(std::unique(tagLists.begin(), tagLists.end()), tagLists.end());
    for (std::vector<Entity*>* list : tagLists) {
        std::erase_if(*list, [](const Entity* e) { return e->dead_; });
    }
    if (!tagLists.empty()) {
        ++placementVersion_;
    }
}

void EntityIndex::freeDying(const std::vector<Entity*>& dying) {
    // Comes before any entity is freed, because the sweep reads dead_ through the pointers in the
    // tag lists.
    forgetTagged(dying);
    for (Entity* e : dying) {
        for (const auto& c : e->components_) {
            if (c->destroyed_) {
                dropComponent(*c);
            }
        }
        if (e->dead_) {
            entities_[e->slot_].reset(); // children_ are dead too; nothing walks them any more
            ++entityHoles_;
        } else {
            // This frees the components, which is why dropComponent went over them first. The
            // survivors move up, so the contact bits, which go by position, are recounted, and the
            // new lineage stamp tells components to redo what they looked up along the parent
            // chain.
            std::erase_if(e->components_,
                          [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
            e->recountContactHearers();
            e->renewLineage();
        }
    }
    // Until this pass the remaining entities keep their old slots, which is what lets the loop
    // above free by slot_. Once the holes are closed, every slot has to be renumbered before the
    // next free.
    if (worthCompacting(entityHoles_, entities_.size())) {
        std::erase_if(entities_, [](const std::unique_ptr<Entity>& e) { return !e; });
        for (std::size_t i = 0; i < entities_.size(); ++i) {
            entities_[i]->slot_ = i;
        }
        entityHoles_ = 0;
    }
    if (worthCompacting(componentHoles_, components_.size())) {
        compactComponents();
    }
    if (worthCompacting(rootHoles_, roots_.size())) {
        compactRoots();
    }
}

} // namespace engine
