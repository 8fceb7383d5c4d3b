// Ports: small interfaces through which a game component reaches another one whose folder it
// must not include (the hero reports to the match HUD through one, without knowing the HUD).
// The component that implements a port publishes itself under the port's type, usually at
// its start; a user asks for the port by type and gets nullptr while none is published or
// once its publisher is gone: an entry holds its publisher by id, so the ports of a scene's
// components lapse with them when the scene is unloaded. A later publication of the same
// port replaces the earlier one. One registry per engine, made at the first publication.
#pragma once

#include <map>
#include <type_traits>
#include <typeindex>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/system.h"

namespace engine {

class Engine;

class PortRegistry final : public EngineSystem {
public:
    static PortRegistry& of(Engine& e);
    static PortRegistry* find(const Engine& e);

    template <class Port, class Publisher> void publish(Publisher& publisher) {
        static_assert(std::is_base_of_v<Port, Publisher> && std::is_base_of_v<Component, Publisher>,
                      "a port is published by a component that implements it");
        entries_[std::type_index(typeid(Port))] = {Ref<Component>(&publisher),
                                                   static_cast<Port*>(&publisher)};
    }
    // The port's publisher, or nullptr.
    template <class Port> Port* get() const {
        auto it = entries_.find(std::type_index(typeid(Port)));
        if (it == entries_.end() || !it->second.publisher) {
            return nullptr;
        }
        return static_cast<Port*>(it->second.port);
    }

private:
    struct Entry {
        Ref<Component> publisher;
        void* port = nullptr; // the publisher as the port's type, valid while it lives
    };
    std::map<std::type_index, Entry> entries_;
};

// Publishes `publisher` (a component of engine `e`) as the port `Port` of that engine.
template <class Port, class Publisher> void publishPort(Engine& e, Publisher& publisher) {
    PortRegistry::of(e).publish<Port>(publisher);
}

// The published `Port` of engine `e`, or nullptr.
template <class Port> Port* findPort(const Engine& e) {
    const PortRegistry* registry = PortRegistry::find(e);
    return registry ? registry->get<Port>() : nullptr;
}

} // namespace engine
