// Engine's public calls over its private implementation (engine_impl.h), and what has no file
// of its own there: construction, the current engine, scenes, layers, systems, published
// instances and the application's life.
#include "platform/engine/engine.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/engine_impl.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"

namespace engine {
namespace {

// Shared by all engines in the process. An engine constructed while it is null takes it; after
// that, Scope swaps an engine in and puts the previous one back, so nested scopes must end in
// reverse order.
Engine* gCurrent = nullptr;

// The entry of `type` in a short list of (key, value) pairs, or nullptr.
template <class List> auto* entryOf(List& list, TypeKey type) {
    // Inside decltype, front() is never run, so an empty list is fine. The pointer leads into the
    // list's own storage and holds only until the list next grows.
    decltype(&list.front()) found = nullptr;
    for (auto& entry : list) {
        if (entry.first == type) {
            found = &entry;
            break;
        }
    }
    return found;
}

} // namespace

EngineImpl::EngineImpl(Engine& owner, const EngineDef& def)
    : owner(owner), random(def.seed),
      settings(def.settings ? def.settings : std::make_shared<SettingsStore>()),
      screenWidth(def.screenWidth), screenHeight(def.screenHeight), drawsFrames(def.drawsFrames),
      maxPhysicsSteps(def.maxPhysicsStepsPerFrame) {
    time.fixedDeltaTime = def.fixedDeltaTime;
    // Slots 3, 6 and 7 stay unnamed, and addLayer never fills them because its search starts at 8.
    layers[0] = "Default";
    layers[1] = "TransparentFX";
    layers[2] = "Ignore Raycast";
    layers[4] = "Water";
    layers[5] = "UI";
}

// The cached pointers lead into *impl_, so impl_ must stay declared before them in the class:
// members are initialised in declaration order.
Engine::Engine(EngineDef def)
    : impl_(std::make_unique<EngineImpl>(*this, def)), time_(&impl_->time), random_(&impl_->random),
      drawsFrames_(&impl_->drawsFrames) {
    if (!gCurrent) {
        gCurrent = this;
    }
}

Engine::~Engine() {
    {
        // Makes this engine current for the teardown, so destroy hooks that ask for
        // Engine::current() get the one being destroyed. Systems go last because unloadScene still
        // calls sceneUnloading on each of them.
        Scope scope(*this);
        impl_->unloadScene();
        impl_->freeDead();
        impl_->scheduler.endAllRoutines();
        impl_->systems.clear();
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

// ---------------------------------------------------------------------------------------
// Clock, randomness, device state

SettingsStore& Engine::settings() {
    return *impl_->settings;
}
std::shared_ptr<SettingsStore> Engine::settingsShared() {
    return impl_->settings;
}
Input& Engine::input() {
    return impl_->input;
}
int Engine::screenWidth() const {
    return impl_->screenWidth;
}
int Engine::screenHeight() const {
    return impl_->screenHeight;
}
void Engine::setScreenSize(int width, int height) {
    // A width of 0 or -5 is stored as 1, so dividing by the size stays defined after this call.
    impl_->screenWidth = std::max(1, width);
    impl_->screenHeight = std::max(1, height);
}
void Engine::setDrawsFrames(bool draws) {
    impl_->drawsFrames = draws;
}

// ---------------------------------------------------------------------------------------
// Entities

Entity* Engine::instantiate(std::string_view templateName, Vec3 position, Quat rotation) {
    Scope scope(*this);
    const TemplateBuilder* builder = impl_->resources.findTemplate(templateName);
    if (!builder) {
        logError("engine: no template named \"" + std::string(templateName) + "\"");
        assert(!"unknown template");
        return nullptr;
    }
    // From here to endBuild the creation hooks wait, so in an outermost build they already see the
    // name and placement set below. Each path must reach endBuild, even when the builder returns
    // null, or the depth stays raised and later hooks keep waiting.
    impl_->beginBuild();
    Entity* root = (*builder)(*this);
    if (root) {
        // Template "Crate" gives an entity named "Crate(Clone)", so a look-up by the bare template
        // name does not match it.
        root->setName(std::string(templateName) + "(Clone)");
        root->setPosition(position);
        root->setRotation(rotation);
    }
    impl_->endBuild();
    return root;
}

// ---------------------------------------------------------------------------------------
// Templates, assets and scenes

ResourceStore& Engine::resources() {
    return impl_->resources;
}

void Engine::registerScene(std::string name, SceneBuilder builder) {
    // Registering a name again replaces its builder.
    impl_->scenes[std::move(name)] = std::move(builder);
}

bool Engine::hasScene(std::string_view name) const {
    return impl_->scenes.find(name) != impl_->scenes.end();
}

void Engine::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        logError("engine: no scene named \"" + std::string(name) + "\"");
        return;
    }
    // Only one request is kept: the last valid call wins, and an unknown name leaves an earlier
    // request standing.
    impl_->pendingScene = std::string(name);
}

void Engine::loadSceneNow(std::string_view name) {
    impl_->loadSceneNow(name);
}

const std::string& Engine::sceneName() const {
    return impl_->sceneName;
}
const std::string& Engine::pendingScene() const {
    return impl_->pendingScene;
}

void EngineImpl::loadSceneNow(std::string_view name) {
    Engine::Scope scope(owner);
    // Looked up before anything changes, so an unknown name leaves the present scene intact. The
    // iterator stays valid if a hook registers another scene during the unload, since map
    // insertions do not disturb it.
    auto it = scenes.find(name);
    if (it == scenes.end()) {
        logError("engine: no scene named \"" + std::string(name) + "\"");
        return;
    }
    // The new name is in force while the old scene goes, as the old scene's destroy hooks
    // see it.
    sceneName = std::string(name);
    unloadScene();
    // The whole scene counts as one build, so creation hooks run only once all its entities exist,
    // whatever order the builder makes them in.
    beginBuild();
    it->second(owner);
    endBuild();
}

void EngineImpl::unloadScene() {
    // Handed to observers by notifyDestroying, so they can tell a scene going away from a single
    // destruction.
    unloadingScene = true;
    forEachSystem([&](EngineSystem& s) { s.sceneUnloading(); });
    // Destroy hooks may create entities (debris); they go with the old scene as well.
    for (int guard = 0; guard < 8 && !index.roots().empty(); ++guard) {
        // A copy, because destroying entities changes the root list. Roots made by hooks are
        // picked up by the next pass, and the limit of eight passes stops hooks that keep creating
        // more from looping forever.
        const std::vector<Entity*> roots = index.roots();
        for (Entity* e : roots) {
            requestDestroy(*e, 0);
        }
        flushDestroyed();
    }
    delayedDestroy_.clear();
    // Cleared after the flush rather than before it, so the table is still in place while destroy
    // hooks run.
    published.clear();
    unloadingScene = false;
}

// ---------------------------------------------------------------------------------------
// Layers: named layers 0..31

int Engine::layerFromName(std::string_view name) const {
    const auto& layers = impl_->layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // Without the empty check, asking for "" would match the first unnamed slot, 3, instead of
        // giving -1.
        if (!layers[i].empty() && layers[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const std::string& Engine::layerName(int layer) const {
    static const std::string none;
    // An out-of-range number gives the same empty string as an unnamed layer; the static keeps the
    // returned reference valid.
    return layer >= 0 && layer < 32 ? impl_->layers[static_cast<std::size_t>(layer)] : none;
}

int Engine::addLayer(std::string name) {
    // Adding a name twice is harmless: "UI" simply gives 5 again.
    if (int existing = layerFromName(name); existing >= 0) {
        return existing;
    }
    for (std::size_t i = 8; i < impl_->layers.size(); ++i) {
        if (impl_->layers[i].empty()) {
            impl_->layers[i] = std::move(name);
            return static_cast<int>(i);
        }
    }
    // The name is still intact here, since it is moved from only when a slot is found.
    logError("engine: no free layer for \"" + name + "\"");
    return -1;
}

// ---------------------------------------------------------------------------------------
// Systems, observers, published instances

EngineSystem* Engine::systemOfType(TypeKey type) const {
    const auto* entry = entryOf(impl_->systemByType, type);
    return entry ? entry->second : nullptr;
}

void Engine::adoptSystem(TypeKey type, std::unique_ptr<EngineSystem> system) {
    if (auto* entry = entryOf(impl_->systemByType, type)) {
        // Only the look-up moves to the newer system. The earlier one of this type stays in
        // `systems`, still owned and still called by forEachSystem.
        entry->second = system.get();
    } else {
        impl_->systemByType.emplace_back(type, system.get());
    }
    impl_->systems.push_back(std::move(system));
}

void Engine::addComponentObserver(ComponentObserver* observer) {
    // An observer added twice is notified twice, while one removal drops both entries. It is not
    // owned, so it must be removed before it is destroyed.
    impl_->observers.push_back(observer);
}

void Engine::removeComponentObserver(ComponentObserver* observer) {
    std::erase(impl_->observers, observer);
}

void Engine::publishAs(TypeKey type, Component* instance) {
    if (auto* entry = entryOf(impl_->published, type)) {
        // The latest publisher of a type wins.
        entry->second = instance;
    } else {
        impl_->published.emplace_back(type, instance);
    }
}

Component* Engine::publishedAs(TypeKey type) const {
    const auto* entry = entryOf(impl_->published, type);
    return entry ? entry->second.get() : nullptr;
}

// ---------------------------------------------------------------------------------------
// The frame and the application's life

bool Engine::inFrame() const {
    return impl_->inFrame;
}
void Engine::setDrawHook(std::function<void()> hook) {
    impl_->drawHook = std::move(hook);
}
int Engine::pendingRoutineCount() const {
    return static_cast<int>(impl_->scheduler.routineCount());
}

void Engine::quit() {
    Scope scope(*this);
    if (impl_->quitRequested) {
        return;
    }
    // Set before the hooks run, so a hook that calls quit() again returns at once and no component
    // is told twice.
    impl_->quitRequested = true;
    forEachComponent([](Component& c) {
        // Components still waiting for their creation hooks are skipped; inactive or disabled ones
        // are told all the same, unlike in pause().
        if (c.awoken_) {
            c.onApplicationQuit();
        }
    });
    // Flushed after the hooks, so settings they write on quitting are included.
    impl_->settings->flush();
}

bool Engine::quitRequested() const {
    return impl_->quitRequested;
}

void Engine::pause(bool paused) {
    Scope scope(*this);
    forEachComponent([paused](Component& c) {
        // No paused state is kept here, so calling pause(true) twice runs the hooks twice.
        if (c.started_ && c.isActiveAndEnabled()) {
            c.onApplicationPause(paused);
        }
    });
}

} // namespace engine
