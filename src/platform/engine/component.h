// Behaviour lives in components attached to entities. The engine calls the hooks below in
// the frame order written at the top of its frame loop (frame.cpp). Every component has
// started before any of its per-frame, late, physics-step or contact hooks runs; creation runs
// inside the instantiate (or addComponent) call that made it; destroy runs at the end of the
// frame in which its entity (or the component) was destroyed, while everything is still whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/engine/method_table.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/type_key.h"

namespace engine {

class Engine;
class Entity;
struct Contact; // platform/physics/contact.h

class Component : public Object {
public:
    Entity& entity() const { return *entity_; }
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }
    bool destroyed() const { return destroyed_; }
    // The key of the class the component was made as (see componentCast).
    TypeKey classKey() const { return classKey_; }

    template <class T> T* getComponent() const;

    // Scheduled calls by method name (see method_table.h); they end with the component.
    void invoke(std::string_view method, float delay);
    void invokeRepeating(std::string_view method, float delay, float period);
    bool isInvoking(std::string_view method) const;
    void cancelInvoke(std::string_view method);
    void cancelInvoke();

    // Starts a routine owned by this component; it runs at once up to its first wait.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    // Calls a method of the table by name; false (and an error line) when it is unknown.
    bool callMethod(std::string_view method, std::optional<int> argument = std::nullopt);

    // The class's table of methods addressed by name; empty unless a class lists some.
    virtual const MethodTable& methodTable() const;

    // Hooks, called by the engine only.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onContactBegin(const Contact&) {}
    virtual void onDestroy() {}
    virtual void onApplicationQuit() {}
    virtual void onApplicationPause(bool) {}

    ~Component() override = default;

    // The per-frame, late and physics-step hooks: the engine calls each one only on the
    // components whose class (or a base below Component) declares it; see stepHooksOf.
    enum StepHook : std::uint8_t { kUpdate = 0, kLateUpdate = 1, kFixedUpdate = 2, kStepHooks = 3 };
    static constexpr unsigned kContactHook = kStepHooks; // its bit follows the step hooks' bits
    // Whether the class (or a base below Component) declares onContactBegin: the physics tells
    // only those of a contact (a hero's entity carries a dozen components, one of which listens).
    bool hearsContacts() const { return (stepHooks_ >> kContactHook) & 1u; }

protected:
    Component() = default;

private:
    friend class Engine;
    friend class EngineImpl;
    friend class EntityIndex;
    friend class Entity;
    // The entity and the flags that every call of a hook reads, side by side.
    Entity* entity_ = nullptr;
    bool enabled_ = true;
    bool started_ = false;
    bool awoken_ = false;
    bool destroyed_ = false;
    bool enabledCalled_ = false;                     // onEnable ran and onDisable has not run since
    std::uint8_t stepHooks_ = 0;                     // see stepHooksOf
    TypeKey classKey_ = nullptr;                     // see componentCast
    std::size_t slot_ = 0;                           // index in the engine's component list
    std::array<std::size_t, kStepHooks> hookSlot_{}; // index in each of its hook lists
};

} // namespace engine

#include "platform/engine/entity.h"

namespace engine {
template <class T> T* Component::getComponent() const {
    return entity_->getComponent<T>();
}
// Taken from the class itself when a component is added (Entity::addComponent), so there is
// nothing to register by hand: a hook that the class does not declare has the type of
// Component's own, a pointer to a member of Component.
template <class T> constexpr std::uint8_t stepHooksOf() {
    std::uint8_t bits = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) {
        bits |= 1u << Component::kUpdate;
    }
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) {
        bits |= 1u << Component::kLateUpdate;
    }
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) {
        bits |= 1u << Component::kFixedUpdate;
    }
    if constexpr (!std::is_same_v<decltype(&T::onContactBegin),
                                  void (Component::*)(const Contact&)>) {
        bits |= 1u << Component::kContactHook;
    }
    return bits;
}
// What dynamic_cast<T*> gives: for a final class (no other class can be one) a compare of keys,
// without the walk of the class tree that a failing cast makes.
template <class T> T* componentCast(Component* c) {
    if constexpr (std::is_final_v<T>) {
        return c && c->classKey() == typeKeyOf<T>() ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}
inline Engine& Component::engine() const {
    return entity_->engine();
}
inline bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && entity_->activeInHierarchy();
}
} // namespace engine
