// Destruction: requests are queued (by id, so that what already went is skipped) and take
// effect at the end of the frame. The flush runs the destroy hooks while everything is still
// whole, then frees what died. Every component goes through retire(), whether it goes alone
// or with its entity.
#include <algorithm>

#include "platform/engine/engine_impl.h"
#include "platform/engine/queue_rules.h"

namespace engine {

using queue_rules::later;

void Engine::destroy(Entity* entity, float delay) {
    if (entity) {
        impl_->requestDestroy(*entity, delay);
    }
}

void Engine::destroy(Component* component) {
    if (component) {
        impl_->requestDestroy(*component);
    }
}

void EngineImpl::requestDestroy(Entity& entity, float delay) {
    if (delay > 0) {
        delayedDestroy_.push_back({Ref<Entity>(&entity), time.time + delay, delayedSeq_++});
        std::push_heap(delayedDestroy_.begin(), delayedDestroy_.end(), later);
        return;
    }
    if (!entity.destroyRequested_) {
        entity.destroyRequested_ = true;
        if (entity.tagged_) {
            index.placementChanged();
        }
        destroyQueue_.emplace_back(&entity);
    }
}

void EngineImpl::requestDestroy(Component& component) {
    if (!component.destroyed_) {
        componentDestroyQueue_.emplace_back(&component);
    }
}

void EngineImpl::destroyDue(double now) {
    std::vector<DelayedDestroy> due;
    while (!delayedDestroy_.empty() && delayedDestroy_.front().due <= now) {
        std::pop_heap(delayedDestroy_.begin(), delayedDestroy_.end(), later);
        due.push_back(std::move(delayedDestroy_.back()));
        delayedDestroy_.pop_back();
    }
    // In the order they were requested.
    std::sort(due.begin(), due.end(),
              [](const DelayedDestroy& a, const DelayedDestroy& b) { return a.seq < b.seq; });
    for (const DelayedDestroy& d : due) {
        if (Entity* e = d.entity.get()) {
            requestDestroy(*e, 0);
        }
    }
}

// Destroy requests are drained until none is left, so whatever a destroy hook destroys in
// turn is also gone by the end of this frame. Ids that already died are skipped.
void EngineImpl::flushDestroyed() {
    for (int guard = 0; guard < 1000; ++guard) {
        if (destroyQueue_.empty() && componentDestroyQueue_.empty()) {
            break;
        }
        std::vector<Ref<Component>> components;
        components.swap(componentDestroyQueue_);
        for (const Ref<Component>& ref : components) {
            Component* c = ref.get();
            if (!c || c->destroyed_) {
                continue;
            }
            retire(*c);
            dying_.push_back(c->entity_);
            anyDead_ = true;
        }
        std::vector<Ref<Entity>> batch;
        batch.swap(destroyQueue_);
        for (const Ref<Entity>& ref : batch) {
            if (Entity* e = ref.get()) {
                destroyTree(*e);
            }
        }
    }
    freeDead();
}

// The one way a component goes: disabled if it was enabled, marked destroyed (its refs still
// resolve until it is freed), then its destroy hook, if its creation hooks ever ran.
void EngineImpl::retire(Component& c) {
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
    }
    c.destroyed_ = true;
    if (c.awoken_) {
        notifyDestroying(c);
        c.onDestroy();
    }
}

// Runs the destroy hooks of a whole subtree (parents before children), then detaches it.
// The objects are freed by freeDead, after every hook of this flush has run.
void EngineImpl::destroyTree(Entity& root) {
    // The lists of the last call are taken over (and handed back at the end), so that a burst
    // of destructions does not allocate two lists each.
    std::vector<Entity*> order = std::move(treeOrder_);
    std::vector<Entity*> stack = std::move(treeStack_);
    order.clear();
    stack.assign(1, &root);
    while (!stack.empty()) {
        Entity* e = stack.back();
        stack.pop_back();
        if (e->dead_) {
            continue;
        }
        order.push_back(e);
        const std::vector<Entity*>& children = e->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back(*it);
        }
    }
    for (Entity* e : order) {
        if (e->tagged_ && !e->destroyRequested_) {
            index.placementChanged();
        }
        e->destroyRequested_ = true;
        // By index: a destroy hook may add a component to an entity that is going.
        for (std::size_t i = 0; i < e->components_.size(); ++i) {
            Component* c = e->components_[i].get();
            if (!c->destroyed_) {
                retire(*c);
            }
        }
    }
    const bool wasActive = root.activeInHierarchy_;
    index.unlink(root);
    root.parent_ = nullptr;
    root.notifyActiveChanged(wasActive); // flags only: every hook below has been told already
    root.renewLineage();
    root.markWorldStale();
    for (Entity* e : order) {
        e->dead_ = true; // for freeDead
    }
    dying_.insert(dying_.end(), order.begin(), order.end());
    anyDead_ = true;
    treeOrder_ = std::move(order);
    treeStack_ = std::move(stack);
}

// Frees what died, in creation order of the entities (the order the ids go back to the pool),
// touching only the entities that died or lost a component.
void EngineImpl::freeDead() {
    if (!anyDead_) {
        return;
    }
    anyDead_ = false;
    std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
    std::erase_if(pendingAwake_, [](Component* c) { return c->destroyed_; });
    std::sort(dying_.begin(), dying_.end(),
              [](const Entity* a, const Entity* b) { return a->seq_ < b->seq_; });
    dying_.erase(std::unique(dying_.begin(), dying_.end()), dying_.end());
    index.freeDying(dying_);
    dying_.clear();
    scheduler.endOrphanRoutines();
}

} // namespace engine
