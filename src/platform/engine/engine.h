// One client of the game: its entities (the current scene), time, random source, resource
// store, scenes, layers, input, subsystems and the frame loop. Tests create several engines to
// stand for the several clients of a room; Engine::current() is the one whose frame (or
// construction, or explicit scope) is running, which is what the game's single-instance
// lookups (`MatchHud::current()`) and the catalogue resolve against. What an engine holds is
// behind a private implementation (engine_impl.h); this header is its public surface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
#include "platform/engine/type_key.h"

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

class EngineImpl; // engine_impl.h: the state, private to the engine's own files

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
    const Time& time() const { return *time_; }
    Random& random() { return *random_; }
    SettingsStore& settings();
    std::shared_ptr<SettingsStore> settingsShared();
    Input& input();
    int screenWidth() const;
    int screenHeight() const;
    void setScreenSize(int width, int height);
    // False where no frame is ever drawn (the headless tool, benchmarks): components whose work
    // only shows in a drawn frame (particles, the looks of vehicles, turned labels) skip it, and
    // catch up once frames are drawn again.
    bool drawsFrames() const { return *drawsFrames_; }
    void setDrawsFrames(bool draws);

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
    std::uint64_t placementVersion() const;
    const std::vector<Entity*>& roots() const;
    std::size_t entityCount() const;
    // Every live component in creation order; callback must not destroy synchronously
    // (destruction is always deferred anyway).
    template <class F> void forEachComponent(F&& f) const {
        const std::vector<Component*>& list = componentList();
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = list[i];
            if (c && !c->destroyed()) {
                f(*c);
            }
        }
    }

    // Templates, assets and scenes.
    ResourceStore& resources();
    void registerScene(std::string name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    // Replaces the scene at the end of the current frame.
    void loadScene(std::string_view name);
    // Builds a scene at once (before the first frame, or in tests between frames).
    void loadSceneNow(std::string_view name);
    const std::string& sceneName() const;
    const std::string& pendingScene() const;

    // Named layers 0..31; "Default" is 0. Unknown names give -1.
    int layerFromName(std::string_view name) const;
    const std::string& layerName(int layer) const;
    int addLayer(std::string name); // returns the layer (existing or a free slot)

    // Subsystems, owned by the engine and found by type.
    template <class T> T* system() const { return static_cast<T*>(systemOfType(typeKeyOf<T>())); }
    template <class T, class... Args> T& addSystem(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        adoptSystem(typeKeyOf<T>(), std::move(owned));
        return ref;
    }

    // Observers of component start and destruction (not owned; see component_observer.h).
    void addComponentObserver(ComponentObserver* observer);
    void removeComponentObserver(ComponentObserver* observer);

    // Single-instance components publish themselves here (the game's static `instance`).
    template <class T> void publish(T* instance) { publishAs(typeKeyOf<T>(), instance); }
    template <class T> T* published() const { return static_cast<T*>(publishedAs(typeKeyOf<T>())); }

    // The frame: see the contract at the top of EngineImpl::runFrame in frame.cpp.
    void runFrame(float deltaTime);
    bool inFrame() const;
    // Draw hook of the backend, called in the frame's drawing slot.
    void setDrawHook(std::function<void()> hook);

    // Application life.
    void quit();
    bool quitRequested() const;
    void pause(bool paused);

    // Routines still waiting (see routine.h).
    int pendingRoutineCount() const;

private:
    friend class Entity;
    friend class Component;

    // What the templates above reach through.
    const std::vector<Component*>& componentList() const;
    EngineSystem* systemOfType(TypeKey type) const;
    void adoptSystem(TypeKey type, std::unique_ptr<EngineSystem> system);
    void publishAs(TypeKey type, Component* instance);
    Component* publishedAs(TypeKey type) const;
    EngineImpl& impl() const { return *impl_; }

    std::unique_ptr<EngineImpl> impl_;
    // Where the implementation keeps what every frame asks for many times, so that asking is
    // inlined.
    const Time* time_;
    Random* random_;
    const bool* drawsFrames_;
};

} // namespace engine
