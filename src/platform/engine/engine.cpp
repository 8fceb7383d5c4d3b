#include "platform/engine/engine.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"

namespace engine {
namespace {

Engine* gCurrent = nullptr;

// Tolerance for "due" tests on accumulated game time.
constexpr double kTimeEpsilon = 1e-6;

// The tag every entity starts with; it is not indexed.
constexpr std::string_view kUntagged = "Untagged";

// Heap orders: the top is the earliest due, ties broken by the order of the requests.
template <class T> bool laterDue(const T& a, const T& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}
constexpr auto later = [](const auto& a, const auto& b) { return laterDue(a, b); };

// Holes are squeezed out of a list once they make up half of it (and there are a few).
bool worthCompacting(std::size_t holes, std::size_t size) {
    return holes >= 32 && holes * 2 >= size;
}

} // namespace

Engine::Engine(EngineDef def)
    : random_(def.seed), settings_(def.settings ? def.settings : std::make_shared<SettingsStore>()),
      screenWidth_(def.screenWidth), screenHeight_(def.screenHeight), drawsFrames_(def.drawsFrames),
      maxPhysicsSteps_(def.maxPhysicsStepsPerFrame) {
    time_.fixedDeltaTime = def.fixedDeltaTime;
    layers_[0] = "Default";
    layers_[1] = "TransparentFX";
    layers_[2] = "Ignore Raycast";
    layers_[4] = "Water";
    layers_[5] = "UI";
    if (!gCurrent) {
        gCurrent = this;
    }
}

Engine::~Engine() {
    {
        Scope scope(*this);
        unloadScene();
        freeDead();
        for (RunningRoutine& r : routines_) {
            r.handle.destroy();
        }
        routines_.clear();
        systems_.clear();
    }
    // After the scope has put back what was current before, which may be this engine.
    if (gCurrent == this) {
        gCurrent = nullptr;
    }
}

Engine& Engine::current() {
    assert(gCurrent && "no engine is current");
    return *gCurrent;
}

Engine* Engine::currentOrNull() {
    return gCurrent;
}

Engine::Scope::Scope(Engine& e) : previous_(gCurrent) {
    gCurrent = &e;
}
Engine::Scope::~Scope() {
    gCurrent = previous_;
}

void Engine::setScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

// ---------------------------------------------------------------------------------------
// The frame. Every frame runs, in this order:
//   1. network events and remote calls (systems' deliverEvents);
//   2. start of components created since the last frame, so that every component has
//      started before any of its other hooks run;
//   3. zero or more fixed physics steps of fixedDeltaTime: the components' physics-step
//      hooks, then each system's physicsStep (move bodies, collide, report contacts);
//   4. per-frame steps, then pointer events (systems' dispatchPointerEvents);
//   5. due scheduled calls, then routines whose wait is over;
//   6. late steps;
//   7. drawing (systems' draw, then the backend's draw hook);
//   8. destructions requested this frame take effect (destroy hooks run while everything is
//      still whole, then the objects are freed and their refs read empty), the settings are
//      written if they changed, the systems end the frame (the network service sends what
//      the frame produced), and a requested scene load happens.
// Components created during a slot join the loops from the next slot on (loops run over the
// count taken when the slot began); nothing is removed before step 8.
// ---------------------------------------------------------------------------------------
void Engine::runFrame(float deltaTime) {
    Scope scope(*this);
    inFrame_ = true;
    if (time_.frameCount > 0) {
        time_.time += time_.deltaTime;
    }
    time_.deltaTime = deltaTime;
    ++time_.frameCount;

    forEachSystem([&](EngineSystem& s) { s.deliverEvents(); });

    runStarts();

    int steps = 0;
    while (fixedTime_ + time_.fixedDeltaTime <= time_.time + kTimeEpsilon &&
           steps < maxPhysicsSteps_) {
        fixedTime_ += time_.fixedDeltaTime;
        ++steps;
        runStepHook(Component::kFixedUpdate, &Component::fixedUpdate);
        forEachSystem([&](EngineSystem& s) { s.physicsStep(time_.fixedDeltaTime); });
    }
    if (steps == maxPhysicsSteps_) {
        fixedTime_ = std::max(fixedTime_, time_.time - time_.fixedDeltaTime);
    }

    runStepHook(Component::kUpdate, &Component::update);
    forEachSystem([&](EngineSystem& s) { s.dispatchPointerEvents(); });

    runScheduled();
    runRoutines();

    runStepHook(Component::kLateUpdate, &Component::lateUpdate);

    forEachSystem([&](EngineSystem& s) { s.draw(); });
    if (drawHook_) {
        drawHook_();
    }

    flushDestroyed();
    settings_->flush();
    forEachSystem([&](EngineSystem& s) { s.endFrame(); });
    if (!pendingScene_.empty()) {
        const std::string next = std::move(pendingScene_);
        pendingScene_.clear();
        loadSceneNow(next);
    }
    inFrame_ = false;
}

void Engine::runStepHook(Component::StepHook which, void (Component::*hook)()) {
    const std::vector<Component*>& list = hookLists_[which];
    const std::size_t n = list.size(); // components made meanwhile have not started
    // With many components the loop waits on memory more than it works: the components a
    // few turns ahead are asked for early, and the entities of those nearer.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n && list[i + kAhead]) {
            __builtin_prefetch(list[i + kAhead]);
        }
        if (i + kAhead / 2 < n && list[i + kAhead / 2]) {
            __builtin_prefetch(list[i + kAhead / 2]->entity_);
        }
        Component* c = list[i];
        if (c && c->started_ && c->isActiveAndEnabled()) {
            (c->*hook)();
        }
    }
}

void Engine::runStarts() {
    // Starting may create components that are ready at once; they start in this slot too.
    for (int pass = 0; pass < 64 && !pendingStart_.empty(); ++pass) {
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        bool startedAny = false;
        for (Component* c : batch) {
            if (c->destroyed_) {
                continue;
            }
            if (!c->isActiveAndEnabled()) {
                pendingStart_.push_back(c); // starts once it is enabled and active
                continue;
            }
            c->started_ = true;
            startedAny = true;
            c->start();
            notifyStarted(*c);
        }
        if (!startedAny) {
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Entities and components

Entity* Engine::createEntity(std::string name, Entity* parent) {
    auto owned = std::unique_ptr<Entity>(new Entity(*this, std::move(name), ++entitySeq_));
    Entity* e = owned.get();
    e->slot_ = entities_.size();
    entities_.push_back(std::move(owned));
    e->parent_ = parent;
    e->activeInHierarchy_ = !parent || parent->activeInHierarchy_;
    link(*e);
    return e;
}

void Engine::link(Entity& e) {
    if (e.parent_) {
        e.parent_->children_.push_back(&e);
        e.parent_->childrenChanged();
        return;
    }
    e.rootSlot_ = static_cast<std::ptrdiff_t>(roots_.size());
    roots_.push_back(&e);
}

void Engine::unlink(Entity& e) {
    if (e.parent_) {
        // Looked for from the end: what goes in bursts (shots that hit, parts shot off) is
        // mostly what came last, and the list holds each child once.
        auto& siblings = e.parent_->children_;
        const auto at = std::find(siblings.rbegin(), siblings.rend(), &e);
        if (at != siblings.rend()) {
            siblings.erase(std::next(at).base());
        }
        e.parent_->childrenChanged();
        return;
    }
    if (e.rootSlot_ >= 0) {
        roots_[static_cast<std::size_t>(e.rootSlot_)] = nullptr;
        e.rootSlot_ = -1;
        ++rootHoles_;
    }
}

const std::vector<Entity*>& Engine::roots() const {
    if (rootHoles_ > 0) {
        compactRoots();
    }
    return roots_;
}

void Engine::compactRoots() const {
    std::erase(roots_, nullptr);
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        roots_[i]->rootSlot_ = static_cast<std::ptrdiff_t>(i);
    }
    rootHoles_ = 0;
}

void Engine::moveRoot(Entity& e, int index) {
    compactRoots();
    roots_.erase(roots_.begin() + e.rootSlot_);
    index = std::clamp(index, 0, static_cast<int>(roots_.size()));
    roots_.insert(roots_.begin() + index, &e);
    compactRoots();
}

void Engine::retagged(Entity& e, const std::string& oldTag) {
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

const std::vector<Entity*>* Engine::tagged(std::string_view tag) const {
    static const std::vector<Entity*> none;
    if (tag == kUntagged) {
        return nullptr;
    }
    auto it = tagged_.find(tag);
    return it == tagged_.end() ? &none : &it->second;
}

void Engine::componentAttached(Component& c) {
    c.slot_ = components_.size();
    components_.push_back(&c);
    for (std::size_t h = 0; h < Component::kStepHooks; ++h) {
        if ((c.stepHooks_ >> h) & 1u) {
            c.hookSlot_[h] = hookLists_[h].size();
            hookLists_[h].push_back(&c);
        }
    }
    if (buildDepth_ > 0) {
        pendingAwake_.push_back(&c);
    } else {
        runAwake(c);
    }
}

void Engine::runAwake(Component& c) {
    if (c.destroyed_ || c.awoken_) {
        return;
    }
    c.awoken_ = true;
    c.awake();
    if (!c.destroyed_ && c.isActiveAndEnabled() && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.onEnable();
    }
    pendingStart_.push_back(&c);
}

void Engine::endBuild() {
    assert(buildDepth_ > 0);
    if (--buildDepth_ > 0) {
        return;
    }
    std::vector<Component*> batch;
    batch.swap(pendingAwake_);
    for (Component* c : batch) {
        runAwake(*c);
    }
}

Entity* Engine::instantiate(std::string_view templateName, Vec3 position, Quat rotation) {
    Scope scope(*this);
    const TemplateBuilder* builder = resources_.findTemplate(templateName);
    if (!builder) {
        logError("engine: no template named \"" + std::string(templateName) + "\"");
        assert(!"unknown template");
        return nullptr;
    }
    beginBuild();
    Entity* root = (*builder)(*this);
    if (root) {
        root->setName(std::string(templateName) + "(Clone)");
        root->setPosition(position);
        root->setRotation(rotation);
    }
    endBuild();
    return root;
}

void Engine::destroy(Entity* entity, float delay) {
    if (!entity) {
        return;
    }
    if (delay > 0) {
        delayedDestroy_.push_back({Ref<Entity>(entity), time_.time + delay, delayedSeq_++});
        std::push_heap(delayedDestroy_.begin(), delayedDestroy_.end(), later);
        return;
    }
    if (!entity->destroyRequested_) {
        entity->destroyRequested_ = true;
        if (entity->tagged_) {
            ++placementVersion_;
        }
        destroyQueue_.emplace_back(entity);
    }
}

void Engine::destroy(Component* component) {
    if (component && !component->destroyed_) {
        componentDestroyQueue_.emplace_back(component);
    }
}

Entity* Engine::find(std::string_view name) const {
    for (const auto& e : entities_) {
        if (e && e->name_ == name && e->activeInHierarchy()) {
            return e.get();
        }
    }
    return nullptr;
}

Entity* Engine::findWithTag(std::string_view tag) const {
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

std::vector<Entity*> Engine::findAllWithTag(std::string_view tag) const {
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

int Engine::countWithTag(std::string_view tag) const {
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

// Destroy requests are drained until none is left, so whatever a destroy hook destroys in
// turn is also gone by the end of this frame. Ids that already died are skipped.
void Engine::flushDestroyed() {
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
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
            c->destroyed_ = true;
            if (c->awoken_) {
                notifyDestroying(*c);
                c->onDestroy();
            }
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

// Runs the destroy hooks of a whole subtree (parents before children), then detaches it.
// The objects are freed by freeDead, after every hook of this flush has run.
void Engine::destroyTree(Entity& root) {
    std::vector<Entity*> order;
    std::vector<Entity*> stack{&root};
    while (!stack.empty()) {
        Entity* e = stack.back();
        stack.pop_back();
        if (e->dead_) {
            continue;
        }
        order.push_back(e);
        for (auto it = e->children_.rbegin(); it != e->children_.rend(); ++it) {
            stack.push_back(*it);
        }
    }
    for (Entity* e : order) {
        if (e->tagged_ && !e->destroyRequested_) {
            ++placementVersion_;
        }
        e->destroyRequested_ = true;
        for (std::size_t i = 0; i < e->components_.size(); ++i) {
            Component* c = e->components_[i].get();
            if (c->destroyed_) {
                continue;
            }
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
            c->destroyed_ = true;
            if (c->awoken_) {
                notifyDestroying(*c);
                c->onDestroy();
            }
        }
    }
    const bool wasActive = root.activeInHierarchy_;
    unlink(root);
    root.parent_ = nullptr;
    root.notifyActiveChanged(wasActive); // flags only: every hook below has been told already
    root.renewLineage();
    root.markWorldStale();
    for (Entity* e : order) {
        e->dead_ = true; // for freeDead
    }
    dying_.insert(dying_.end(), order.begin(), order.end());
    anyDead_ = true;
}

// Frees what died, in creation order of the entities (the order the ids go back to the pool),
// touching only the entities that died or lost a component.
void Engine::freeDead() {
    if (!anyDead_) {
        return;
    }
    anyDead_ = false;
    std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
    std::erase_if(pendingAwake_, [](Component* c) { return c->destroyed_; });
    std::sort(dying_.begin(), dying_.end(),
              [](const Entity* a, const Entity* b) { return a->seq_ < b->seq_; });
    dying_.erase(std::unique(dying_.begin(), dying_.end()), dying_.end());

    std::vector<std::vector<Entity*>*> tagLists;
    for (const Entity* e : dying_) {
        if (e->dead_ && e->tag_ != kUntagged) {
            if (auto it = tagged_.find(e->tag_); it != tagged_.end()) {
                tagLists.push_back(&it->second);
            }
        }
    }
    std::sort(tagLists.begin(), tagLists.end());
    tagLists.erase(std::unique(tagLists.begin(), tagLists.end()), tagLists.end());
    for (std::vector<Entity*>* list : tagLists) {
        std::erase_if(*list, [](const Entity* e) { return e->dead_; });
    }
    if (!tagLists.empty()) {
        ++placementVersion_;
    }

    for (Entity* e : dying_) {
        for (const auto& c : e->components_) {
            if (c->destroyed_) {
                dropComponent(*c);
            }
        }
        if (e->dead_) {
            entities_[e->slot_].reset(); // children_ are dead too; nothing walks them any more
            ++entityHoles_;
        } else {
            std::erase_if(e->components_,
                          [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
            e->renewLineage();
        }
    }
    dying_.clear();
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
    std::erase_if(routines_, [](RunningRoutine& r) {
        if (r.owner) {
            return false;
        }
        r.handle.destroy();
        return true;
    });
}

void Engine::dropComponent(Component& c) {
    components_[c.slot_] = nullptr;
    for (std::size_t h = 0; h < Component::kStepHooks; ++h) {
        if ((c.stepHooks_ >> h) & 1u) {
            hookLists_[h][c.hookSlot_[h]] = nullptr;
        }
    }
    ++componentHoles_;
}

void Engine::compactComponents() {
    std::erase(components_, nullptr);
    for (std::size_t i = 0; i < components_.size(); ++i) {
        components_[i]->slot_ = i;
    }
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
// Scheduled calls, delayed destruction and routines

void Engine::schedule(Component& owner, const MethodEntry& method, float delay, float period,
                      bool repeat) {
    const double due = time_.time + std::max(0.0f, delay);
    scheduled_.push_back({Ref<Component>(&owner), &method, due, period, repeat, scheduleSeq_});
    dueHeap_.push_back({due, scheduleSeq_});
    std::push_heap(dueHeap_.begin(), dueHeap_.end(), later);
    ++scheduleSeq_;
}

bool Engine::isScheduled(const Component& owner, std::string_view method) const {
    for (const Scheduled& s : scheduled_) {
        if (!s.done && s.owner.id() == owner.objectId() && s.method->name == method) {
            return true;
        }
    }
    return false;
}

void Engine::cancelScheduled(const Component& owner, std::string_view method) {
    for (Scheduled& s : scheduled_) {
        if (!s.done && s.owner.id() == owner.objectId() &&
            (method.empty() || s.method->name == method)) {
            endScheduled(s);
        }
    }
}

Engine::Scheduled* Engine::scheduledBySeq(std::uint64_t seq) {
    auto it = std::lower_bound(scheduled_.begin(), scheduled_.end(), seq,
                               [](const Scheduled& s, std::uint64_t q) { return s.seq < q; });
    return it != scheduled_.end() && it->seq == seq ? &*it : nullptr;
}

void Engine::endScheduled(Scheduled& s) {
    s.done = true;
    ++scheduledDone_;
}

// Due calls run in the order of their due time (ties: the order they were scheduled). A
// repeating call runs at most once per frame and keeps its phase; calls scheduled while this
// runs wait for the next frame.
void Engine::runScheduled() {
    const double now = time_.time + kTimeEpsilon;
    std::vector<DelayedDestroy> dueDestroys;
    while (!delayedDestroy_.empty() && delayedDestroy_.front().due <= now) {
        std::pop_heap(delayedDestroy_.begin(), delayedDestroy_.end(), later);
        dueDestroys.push_back(std::move(delayedDestroy_.back()));
        delayedDestroy_.pop_back();
    }
    // In the order they were requested.
    std::sort(dueDestroys.begin(), dueDestroys.end(),
              [](const DelayedDestroy& a, const DelayedDestroy& b) { return a.seq < b.seq; });
    for (const DelayedDestroy& d : dueDestroys) {
        destroy(d.entity.get());
    }

    // Taken off the heap before any runs, earliest first: what these calls schedule (a
    // repeating call's next turn too) waits for the next frame.
    std::vector<std::uint64_t> due;
    while (!dueHeap_.empty() && dueHeap_.front().due <= now) {
        std::pop_heap(dueHeap_.begin(), dueHeap_.end(), later);
        due.push_back(dueHeap_.back().seq);
        dueHeap_.pop_back();
    }
    for (std::uint64_t seq : due) {
        Scheduled* s = scheduledBySeq(seq); // re-found each time: the vector may grow meanwhile
        if (!s || s->done) {
            continue;
        }
        Component* owner = s->owner.get();
        if (!owner || owner->destroyed_) {
            endScheduled(*s);
            continue;
        }
        const MethodEntry* method = s->method;
        if (s->repeat) {
            s->due += s->period > 0 ? s->period : time_.deltaTime;
            dueHeap_.push_back({s->due, seq});
            std::push_heap(dueHeap_.begin(), dueHeap_.end(), later);
        } else {
            endScheduled(*s);
        }
        method->call(*owner, std::nullopt);
    }
    if (worthCompacting(scheduledDone_, scheduled_.size())) {
        std::erase_if(scheduled_, [](const Scheduled& s) { return s.done; });
        scheduledDone_ = 0;
    }
}

void Engine::startRoutine(Component& owner, Routine routine) {
    Scope scope(*this);
    RunningRoutine r{Ref<Component>(&owner), routine.release()};
    if (!r.handle) {
        return;
    }
    if (resumeRoutine(r)) {
        routines_.push_back(r);
    }
}

bool Engine::resumeRoutine(RunningRoutine& r) {
    r.handle.promise().wait = WaitKind::None;
    r.handle.resume();
    if (r.handle.done()) {
        r.handle.destroy();
        return false;
    }
    return true;
}

void Engine::stopRoutines(const Component& owner) {
    std::erase_if(routines_, [&](RunningRoutine& r) {
        if (r.owner.id() != owner.objectId()) {
            return false;
        }
        r.handle.destroy();
        return true;
    });
}

void Engine::runRoutines() {
    const double now = time_.time + kTimeEpsilon;
    // Routines started while these run were already run up to their first wait.
    const std::size_t n = routines_.size();
    std::vector<Routine::Handle> finished;
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        RunningRoutine r = routines_[i];
        Component* owner = r.owner.get();
        if (!owner || owner->destroyed_ || !r.handle) {
            continue;
        }
        auto& p = r.handle.promise();
        bool ready = false;
        switch (p.wait) {
        case WaitKind::None:
            ready = true;
            break;
        case WaitKind::Seconds:
            ready = p.until <= now;
            break;
        case WaitKind::Frame:
            ready = time_.frameCount >= p.frame;
            break;
        case WaitKind::Until:
            ready = !p.ready || p.ready();
            break;
        }
        if (!ready) {
            continue;
        }
        p.wait = WaitKind::None;
        r.handle.resume();
        if (r.handle.done()) {
            finished.push_back(r.handle);
        }
    }
    if (!finished.empty()) {
        std::erase_if(routines_, [&](const RunningRoutine& r) {
            return std::find(finished.begin(), finished.end(), r.handle) != finished.end();
        });
        for (auto h : finished) {
            h.destroy();
        }
    }
    std::erase_if(routines_, [](RunningRoutine& r) {
        Component* owner = r.owner.get();
        if (owner && !owner->destroyed_) {
            return false;
        }
        r.handle.destroy();
        return true;
    });
}

// ---------------------------------------------------------------------------------------
// Scenes, layers, application life

void Engine::registerScene(std::string name, SceneBuilder builder) {
    scenes_[std::move(name)] = std::move(builder);
}

bool Engine::hasScene(std::string_view name) const {
    return scenes_.find(name) != scenes_.end();
}

void Engine::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        logError("engine: no scene named \"" + std::string(name) + "\"");
        return;
    }
    pendingScene_ = std::string(name);
}

void Engine::addComponentObserver(ComponentObserver* observer) {
    observers_.push_back(observer);
}

void Engine::removeComponentObserver(ComponentObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Engine::notifyStarted(Component& c) {
    for (ComponentObserver* o : observers_) {
        o->started(c);
    }
}

void Engine::notifyDestroying(Component& c) {
    for (ComponentObserver* o : observers_) {
        o->destroying(c, unloadingScene_);
    }
}

void Engine::unloadScene() {
    unloadingScene_ = true;
    forEachSystem([&](EngineSystem& s) { s.sceneUnloading(); });
    // Destroy hooks may create entities (debris); they go with the old scene as well.
    for (int guard = 0; guard < 8 && !roots().empty(); ++guard) {
        std::vector<Entity*> roots = this->roots();
        for (Entity* e : roots) {
            destroy(e);
        }
        flushDestroyed();
    }
    delayedDestroy_.clear();
    published_.clear();
    unloadingScene_ = false;
}

void Engine::loadSceneNow(std::string_view name) {
    Scope scope(*this);
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        logError("engine: no scene named \"" + std::string(name) + "\"");
        return;
    }
    // The new name is in force while the old scene goes, as the old scene's destroy hooks
    // see it.
    sceneName_ = std::string(name);
    unloadScene();
    beginBuild();
    it->second(*this);
    endBuild();
}

int Engine::layerFromName(std::string_view name) const {
    for (int i = 0; i < 32; ++i) {
        if (!layers_[static_cast<std::size_t>(i)].empty() &&
            layers_[static_cast<std::size_t>(i)] == name) {
            return i;
        }
    }
    return -1;
}

const std::string& Engine::layerName(int layer) const {
    static const std::string none;
    return layer >= 0 && layer < 32 ? layers_[static_cast<std::size_t>(layer)] : none;
}

int Engine::addLayer(std::string name) {
    if (int existing = layerFromName(name); existing >= 0) {
        return existing;
    }
    for (int i = 8; i < 32; ++i) {
        if (layers_[static_cast<std::size_t>(i)].empty()) {
            layers_[static_cast<std::size_t>(i)] = std::move(name);
            return i;
        }
    }
    logError("engine: no free layer for \"" + name + "\"");
    return -1;
}

void Engine::quit() {
    Scope scope(*this);
    if (quitRequested_) {
        return;
    }
    quitRequested_ = true;
    forEachComponent([](Component& c) {
        if (c.awoken_) {
            c.onApplicationQuit();
        }
    });
    settings_->flush();
}

void Engine::pause(bool paused) {
    Scope scope(*this);
    forEachComponent([paused](Component& c) {
        if (c.started_ && c.isActiveAndEnabled()) {
            c.onApplicationPause(paused);
        }
    });
}

} // namespace engine
