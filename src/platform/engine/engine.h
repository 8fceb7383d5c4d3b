// One client of the game: its entities (the current scene), time, random source, resource
// store, scenes, layers, input, subsystems and the frame loop. Tests create several engines to
// stand for the several clients of a room; Engine::current() is the one whose frame (or
// construction, or explicit scope) is running, which is what the game's single-instance
// lookups (`UI_Player::In()`) and the catalogue resolve against.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/component_observer.h"
#include "platform/engine/entity.h"
#include "platform/engine/input.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/engine/routine.h"
#include "platform/engine/system.h"
#include "platform/engine/time.h"

namespace engine {

class SettingsStore;

using SceneBuilder = std::function<void(Engine&)>;

struct EngineDef {
    std::uint64_t seed = 1;
    float fixedDeltaTime = 0.02f;
    int maxPhysicsStepsPerFrame = 8;         // a long frame catches up at most this many steps
    std::shared_ptr<SettingsStore> settings; // null: an in-memory store
    int screenWidth = 1280;
    int screenHeight = 720;
    bool drawsFrames = true; // see Engine::drawsFrames
};

class Engine {
public:
    explicit Engine(EngineDef def = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* currentOrNull();
    // Makes an engine current for a scope (tests acting on one client from outside a frame).
    class Scope {
    public:
        explicit Scope(Engine& e);
        ~Scope();

    private:
        Engine* previous_;
    };

    // Clock, randomness, device state.
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    SettingsStore& settings() { return *settings_; }
    std::shared_ptr<SettingsStore> settingsShared() { return settings_; }
    Input& input() { return input_; }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void setScreenSize(int width, int height);
    // False where no frame is ever drawn (the headless tool, benchmarks): components whose work
    // only shows in a drawn frame (particles, the looks of vehicles, turned labels) skip it, and
    // catch up once frames are drawn again.
    bool drawsFrames() const { return drawsFrames_; }
    void setDrawsFrames(bool draws) { drawsFrames_ = draws; }

    // Entities. Creation inside a template or scene build runs the creation hooks once the
    // outermost build has finished; outside a build they run at once.
    Entity* createEntity(std::string name, Entity* parent = nullptr);
    Entity* instantiate(std::string_view templateName, Vec3 position = {}, Quat rotation = {});
    // Requests destruction of the entity and its descendants at the end of this frame (or
    // once `delay` seconds have passed). Repeated requests are harmless.
    void destroy(Entity* entity, float delay = 0);
    void destroy(Component* component);
    Entity* find(std::string_view name) const;       // active entities only
    Entity* findWithTag(std::string_view tag) const; // active entities only
    std::vector<Entity*> findAllWithTag(std::string_view tag) const;
    int countWithTag(std::string_view tag) const;
    // Every entity with a tag in creation order, active or not (destroyed ones until they are
    // freed), or nullptr for the default tag, which is not indexed.
    const std::vector<Entity*>* tagged(std::string_view tag) const;
    // Changes whenever the world position of an entity with a tag (other than the default)
    // may have changed, an entity gets or loses such a tag, is asked to be destroyed, becomes
    // active or inactive in the hierarchy, or is freed: what was worked out from where tagged
    // entities stand and whether they are in play holds while it does not change.
    std::uint64_t placementVersion() const { return placementVersion_; }
    const std::vector<Entity*>& roots() const;
    std::size_t entityCount() const { return entities_.size() - entityHoles_; }
    // Every live component in creation order; callback must not destroy synchronously
    // (destruction is always deferred anyway).
    template <class F> void forEachComponent(F&& f) const {
        const std::size_t n = components_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c && !c->destroyed_) {
                f(*c);
            }
        }
    }

    // Templates, assets and scenes.
    ResourceStore& resources() { return resources_; }
    void registerScene(std::string name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    // Replaces the scene at the end of the current frame.
    void loadScene(std::string_view name);
    // Builds a scene at once (before the first frame, or in tests between frames).
    void loadSceneNow(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }
    const std::string& pendingScene() const { return pendingScene_; }

    // Named layers 0..31; "Default" is 0. Unknown names give -1.
    int layerFromName(std::string_view name) const;
    const std::string& layerName(int layer) const;
    int addLayer(std::string name); // returns the layer (existing or a free slot)

    // Subsystems, owned by the engine and found by type.
    template <class T> T* system() const {
        auto it = systemByType_.find(std::type_index(typeid(T)));
        return it == systemByType_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T, class... Args> T& addSystem(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        systemByType_[std::type_index(typeid(T))] = owned.get();
        systems_.push_back(std::move(owned));
        return ref;
    }

    // Observers of component start and destruction (not owned; see component_observer.h).
    void addComponentObserver(ComponentObserver* observer);
    void removeComponentObserver(ComponentObserver* observer);

    // Single-instance components publish themselves here (the game's static `instance`).
    template <class T> void publish(T* instance) {
        published_[std::type_index(typeid(T))] = instance;
    }
    template <class T> T* published() const {
        auto it = published_.find(std::type_index(typeid(T)));
        if (it == published_.end()) {
            return nullptr;
        }
        return static_cast<T*>(it->second.get());
    }

    // The frame: see the contract at the top of runFrame in engine.cpp.
    void runFrame(float deltaTime);
    bool inFrame() const { return inFrame_; }
    // Draw hook of the backend, called in the frame's drawing slot.
    void setDrawHook(std::function<void()> hook) { drawHook_ = std::move(hook); }

    // Application life.
    void quit();
    bool quitRequested() const { return quitRequested_; }
    void pause(bool paused);

    // Scheduling internals used by Component.
    void schedule(Component& owner, const MethodEntry& method, float delay, float period,
                  bool repeat);
    bool isScheduled(const Component& owner, std::string_view method) const;
    void cancelScheduled(const Component& owner, std::string_view method); // empty: all
    void startRoutine(Component& owner, Routine routine);
    void stopRoutines(const Component& owner);
    int pendingRoutineCount() const { return static_cast<int>(routines_.size()); }

private:
    friend class Entity;
    friend class Component;

    struct Scheduled {
        Ref<Component> owner;
        const MethodEntry* method;
        double due;
        float period;
        bool repeat;
        std::uint64_t seq;
        bool done = false;
    };
    struct RunningRoutine {
        Ref<Component> owner;
        Routine::Handle handle;
    };
    struct DelayedDestroy {
        Ref<Entity> entity;
        double due;
        std::uint64_t seq; // the order of the requests
    };
    // Where a pending scheduled call stands in the queue of due times: the call of that seq
    // (see Scheduled) falls due at `due`.
    struct DueAt {
        double due;
        std::uint64_t seq;
    };

    // Systems may be added while a hook runs (a widget made inside an event makes the UI
    // system); the loop is by index so that the new one is simply called next.
    template <class F> void forEachSystem(F&& f) {
        for (std::size_t i = 0; i < systems_.size(); ++i) {
            f(*systems_[i]);
        }
    }
    void componentAttached(Component& c);
    // The entity joins (link) or leaves (unlink) its parent's children, or the roots.
    void link(Entity& e);
    void unlink(Entity& e);
    void moveRoot(Entity& e, int index);
    void compactRoots() const;
    void retagged(Entity& e, const std::string& oldTag);
    void runAwake(Component& c);
    void beginBuild() { ++buildDepth_; }
    void endBuild();
    void runStarts();
    // A per-frame, late or physics-step hook on every started, active and enabled component
    // whose class has it.
    void runStepHook(Component::StepHook which, void (Component::*hook)());
    void runScheduled();
    Scheduled* scheduledBySeq(std::uint64_t seq);
    void endScheduled(Scheduled& s);
    void runRoutines();
    bool resumeRoutine(RunningRoutine& r); // false when it has finished
    void flushDestroyed();
    void destroyTree(Entity& root);
    void freeDead();
    void dropComponent(Component& c);
    void compactComponents();
    void unloadScene();
    void notifyStarted(Component& c);
    void notifyDestroying(Component& c);

    Time time_;
    Random random_;
    std::shared_ptr<SettingsStore> settings_;
    Input input_;
    int screenWidth_, screenHeight_;
    bool drawsFrames_;
    int maxPhysicsSteps_;
    double fixedTime_ = 0;

    // Entities, roots and components keep their creation order; one that goes leaves a hole
    // (nullptr) that is squeezed out once holes make up half of the list, so that removing
    // many at once costs time in proportion to how many go.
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
    // Entities destroyed this frame, and entities that lost a component: freed by freeDead.
    std::vector<Entity*> dying_;
    std::vector<Component*> pendingAwake_;
    std::vector<Component*> pendingStart_;
    std::vector<Ref<Entity>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    // A heap, earliest due first, so that a frame touches only the requests that fall due.
    std::vector<DelayedDestroy> delayedDestroy_;
    std::uint64_t delayedSeq_ = 0;
    bool anyDead_ = false;
    int buildDepth_ = 0;

    // Every scheduled call in the order it was made (by seq), those that ended (done) until
    // they are squeezed out; and a heap of when each pending one falls due, earliest first, so
    // that a frame touches only the calls that are due. A call that ended keeps its place in
    // the heap until its time comes and is dropped then.
    std::vector<Scheduled> scheduled_;
    std::vector<DueAt> dueHeap_;
    std::size_t scheduledDone_ = 0;
    std::uint64_t scheduleSeq_ = 0;
    std::vector<RunningRoutine> routines_;

    ResourceStore resources_;
    std::map<std::string, SceneBuilder, std::less<>> scenes_;
    std::string sceneName_;
    std::string pendingScene_;

    std::array<std::string, 32> layers_;

    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::map<std::type_index, EngineSystem*> systemByType_;
    std::map<std::type_index, Ref<Component>> published_;
    std::function<void()> drawHook_;
    std::vector<ComponentObserver*> observers_;
    bool unloadingScene_ = false;
    bool quitRequested_ = false;
    bool inFrame_ = false;
};

} // namespace engine
