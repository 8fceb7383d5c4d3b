// Messages from the host page to the game: the page names an entity and a method
// ("Connect_Lobby", "videocompleted") and the method runs on every component of that active
// entity whose method table marks it as callable by the page (engine::fromPage). A message
// posted between frames is delivered in the next frame's first slot, with the network
// events; one that nothing takes, or whose names are empty, over-long or hold control characters,
// is logged and dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/system.h"

namespace device {

class PageMessages : public engine::EngineSystem {
public:
    static constexpr std::size_t kMaxName = 64;    // bytes, entity and method names
    static constexpr std::size_t kMaxPending = 32; // messages waiting for the next frame

    explicit PageMessages(engine::Engine& e) : engine_(&e) {}
    // The engine's messages, made on first use.
    static PageMessages& of(engine::Engine& e);

    // Queues a message for the next frame; false (logged) when it is refused.
    bool post(std::string_view entity, std::string_view method);
    std::size_t pending() const { return pending_.size(); }

    void deliverEvents() override;

private:
    struct Message {
        std::string entity, method;
    };
    engine::Engine* engine_;
    std::vector<Message> pending_;
};

} // namespace device
