/*
 * Queues messages from the page and hands them to the game's components at a fixed point of the
 * frame. post checks and stores the two names; deliverEvents later finds the entity by name and
 * calls the method on its components through their method tables. The queue is an engine system,
 * created by of on first use.
 */
#include "platform/device/page_messages.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace device {
namespace {

// Names are plain printable text: nothing that could break a log line.
bool plainName(std::string_view name) {
    return !name.empty() && name.size() <= PageMessages::kMaxName &&
           std::none_of(name.begin(), name.end(), [](char c) {
               // Without the cast, bytes of UTF-8 letters could be negative as plain char and
               // count as control characters.
               const auto u = static_cast<unsigned char>(c);
               return u < 0x20 || u == 0x7f;
           });
}

} // namespace

PageMessages& PageMessages::of(engine::Engine& e) {
    if (auto* m = e.system<PageMessages>()) {
        return *m;
    }
    return e.addSystem<PageMessages>(e);
}

bool PageMessages::post(std::string_view entity, std::string_view method) {
    if (!plainName(entity) || !plainName(method)) {
        engine::logWarning("page: a message with an empty, over-long or unprintable name is "
                           "dropped");
        return false;
    }
    // The cap bounds the queue if the page posts faster than frames run; the newest message is the
    // one refused.
    if (pending_.size() >= kMaxPending) {
        engine::logWarning("page: too many messages before the next frame; \"" +
                           std::string(method) + "\" is dropped");
        return false;
    }
    pending_.push_back({std::string(entity), std::string(method)});
    return true;
}

void PageMessages::deliverEvents() {
    // Swapped out first: a message posted while one runs waits for the next frame.
    std::vector<Message> now;
    now.swap(pending_);
    for (const Message& m : now) {
        engine::Entity* target = engine_->find(m.entity);
        int taken = 0;
        if (target) {
            // A called method may add or destroy components, so the loop walks its own list of
            // references instead of the entity's live one.
            std::vector<engine::Ref<engine::Component>> components;
            for (const auto& c : target->components()) {
                components.emplace_back(c.get());
            }
            for (const engine::Ref<engine::Component>& ref : components) {
                engine::Component* c = ref.get();
                const engine::MethodEntry* entry = c ? c->methodTable().find(m.method) : nullptr;
                // Only methods marked for the page can be reached this way. More than one
                // component may take the same message.
                if (entry && entry->page && !c->destroyed()) {
                    entry->call(*c, std::nullopt);
                    ++taken;
                }
            }
        }
        if (taken == 0) {
            engine::logWarning("page: nothing named \"" + m.entity + "\" takes \"" + m.method +
                               "\"");
        } else {
            engine::logInfo("page: " + m.entity + "." + m.method);
        }
    }
}

} // namespace device
