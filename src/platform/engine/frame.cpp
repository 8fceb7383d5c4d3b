// The frame loop of an engine, and the hooks that bring a component into it: creation hooks
// (awake, enable) and the start that comes before its first step.
#include <algorithm>
#include <cassert>
#include <string>
#include <utility>

#include "platform/engine/engine_impl.h"
#include "platform/engine/queue_rules.h"
#include "platform/engine/settings.h"

namespace engine {

using queue_rules::kTimeEpsilon;

void Engine::runFrame(float deltaTime) {
    impl_->runFrame(deltaTime);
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
void EngineImpl::runFrame(float deltaTime) {
    Engine::Scope scope(owner);
    inFrame = true;
    if (time.frameCount > 0) {
        time.time += time.deltaTime;
    }
    time.deltaTime = deltaTime;
    ++time.frameCount;

    forEachSystem([&](EngineSystem& s) { s.deliverEvents(); });

    runStarts();

    int steps = 0;
    while (fixedTime + time.fixedDeltaTime <= time.time + kTimeEpsilon && steps < maxPhysicsSteps) {
        fixedTime += time.fixedDeltaTime;
        ++steps;
        runStepHook(Component::kFixedUpdate, &Component::fixedUpdate);
        forEachSystem([&](EngineSystem& s) { s.physicsStep(time.fixedDeltaTime); });
    }
    if (steps == maxPhysicsSteps) {
        fixedTime = std::max(fixedTime, time.time - time.fixedDeltaTime);
    }

    runStepHook(Component::kUpdate, &Component::update);
    forEachSystem([&](EngineSystem& s) { s.dispatchPointerEvents(); });

    // Delayed destructions fall due with the scheduled calls, before them.
    const double now = time.time + kTimeEpsilon;
    destroyDue(now);
    scheduler.runDueCalls(now, time.deltaTime);
    scheduler.runRoutines(now, time.frameCount);

    runStepHook(Component::kLateUpdate, &Component::lateUpdate);

    forEachSystem([&](EngineSystem& s) { s.draw(); });
    if (drawHook) {
        drawHook();
    }

    flushDestroyed();
    settings->flush();
    forEachSystem([&](EngineSystem& s) { s.endFrame(); });
    if (!pendingScene.empty()) {
        const std::string next = std::move(pendingScene);
        pendingScene.clear();
        loadSceneNow(next);
    }
    inFrame = false;
}

void EngineImpl::runStepHook(Component::StepHook which, void (Component::*hook)()) {
    const std::vector<Component*>& list = index.withHook(which);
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

void EngineImpl::runStarts() {
    // Starting may create components that are ready at once; they start in this slot too.
    for (int pass = 0; pass < 64 && !pendingStart_.empty(); ++pass) {
        // The list is swapped with a kept empty one, so that neither is grown anew each frame.
        std::vector<Component*> batch = std::move(startScratch_);
        batch.clear();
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
        batch.clear();
        startScratch_ = std::move(batch);
        if (!startedAny) {
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Creation

void EngineImpl::componentAttached(Component& c) {
    index.add(c);
    if (buildDepth_ > 0) {
        pendingAwake_.push_back(&c);
    } else {
        runAwake(c);
    }
}

void EngineImpl::runAwake(Component& c) {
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

void EngineImpl::endBuild() {
    assert(buildDepth_ > 0);
    if (--buildDepth_ > 0) {
        return;
    }
    // As in runStarts; a build inside an awake hook simply finds no kept list.
    std::vector<Component*> batch = std::move(awakeScratch_);
    batch.clear();
    batch.swap(pendingAwake_);
    for (Component* c : batch) {
        runAwake(*c);
    }
    batch.clear();
    awakeScratch_ = std::move(batch);
}

} // namespace engine
