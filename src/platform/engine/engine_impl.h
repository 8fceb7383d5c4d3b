// The state behind an Engine and the work behind its calls (internal: only the engine's own
// files include it, and Entity and Component, which tell it of their changes). Engine holds
// one and forwards to it; the work is split by concern:
//   frame.cpp         the frame loop, creation hooks and the start of components;
//   destruction.cpp   destroy requests and their flush, with one retire path per component;
//   entity_index.*    the entities, roots, tags and component lists, and the look-ups;
//   scheduler.*       scheduled calls and routines;
//   engine.cpp        construction, scenes, layers, systems, published instances, app life.
// Each of Engine's public calls is defined in the file of its concern, so that the work
// behind it can be inlined into it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/entity_index.h"
#include "platform/engine/scheduler.h"

namespace engine {

class EngineImpl {
public:
    EngineImpl(Engine& owner, const EngineDef& def);
    EngineImpl(const EngineImpl&) = delete;
    EngineImpl& operator=(const EngineImpl&) = delete;

    // The frame (frame.cpp).
    void runFrame(float deltaTime);
    // Creation hooks: inside a template or scene build they wait for the outermost build to
    // finish; outside one they run at once.
    void componentAttached(Component& c);
    void beginBuild() { ++buildDepth_; }
    void endBuild();

    // Destruction (destruction.cpp).
    void requestDestroy(Entity& entity, float delay);
    void requestDestroy(Component& component);
    // Destroys, at once, the entities whose delay is over by `now`, in the order requested.
    void destroyDue(double now);
    void flushDestroyed();
    void freeDead();

    // A call of `method` on `owner` once `delay` seconds of game time have passed (see
    // Scheduler::schedule).
    void schedule(Component& owner, const MethodEntry& method, float delay, float period,
                  bool repeat) {
        scheduler.schedule(owner, method, time.time + std::max(0.0f, delay), period, repeat);
    }

    // Scenes (engine.cpp) and observers.
    void loadSceneNow(std::string_view name);
    void unloadScene();
    void notifyStarted(Component& c) {
        for (ComponentObserver* o : observers) {
            o->started(c);
        }
    }
    void notifyDestroying(Component& c) {
        for (ComponentObserver* o : observers) {
            o->destroying(c, unloadingScene);
        }
    }
    // Systems may be added while a hook runs (a widget made inside an event makes the UI
    // system); the loop is by index so that the new one is simply called next.
    template <class F> void forEachSystem(F&& f) {
        for (std::size_t i = 0; i < systems.size(); ++i) {
            f(*systems[i]);
        }
    }

    Engine& owner;
    Time time;
    Random random;
    std::shared_ptr<SettingsStore> settings;
    Input input;
    int screenWidth, screenHeight;
    bool drawsFrames;
    int maxPhysicsSteps;
    double fixedTime = 0;

    EntityIndex index;
    Scheduler scheduler;

    ResourceStore resources;
    std::map<std::string, SceneBuilder, std::less<>> scenes;
    std::string sceneName;
    std::string pendingScene;
    std::array<std::string, 32> layers;

    // Systems in the order they were added; and, for look-ups by type, each type's latest
    // (a short list, searched by comparing keys).
    std::vector<std::unique_ptr<EngineSystem>> systems;
    std::vector<std::pair<TypeKey, EngineSystem*>> systemByType;
    std::vector<std::pair<TypeKey, Ref<Component>>> published;
    std::function<void()> drawHook;
    std::vector<ComponentObserver*> observers;
    bool unloadingScene = false;
    bool quitRequested = false;
    bool inFrame = false;

private:
    // frame.cpp
    void runStarts();
    void runAwake(Component& c);
    // A per-frame, late or physics-step hook on every started, active and enabled component
    // whose class has it.
    void runStepHook(Component::StepHook which, void (Component::*hook)());
    // destruction.cpp
    void retire(Component& c);
    void destroyTree(Entity& root);

    // Components made but not yet awoken (inside a build) and awoken but not yet started.
    std::vector<Component*> pendingAwake_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> awakeScratch_, startScratch_; // emptied lists, kept for their room
    int buildDepth_ = 0;

    // Destroy requests, one queue per kind, each swapped out before it is drained.
    std::vector<Ref<Entity>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    struct DelayedDestroy {
        Ref<Entity> entity;
        double due;
        std::uint64_t seq; // the order of the requests
    };
    // A heap, earliest due first, so that a frame touches only the requests that fall due.
    std::vector<DelayedDestroy> delayedDestroy_;
    std::uint64_t delayedSeq_ = 0;
    // Entities destroyed in this flush, and entities that lost a component: freed by freeDead.
    std::vector<Entity*> dying_;
    bool anyDead_ = false;
    std::vector<Entity*> treeOrder_, treeStack_; // destroyTree's lists, kept between calls
};

} // namespace engine
