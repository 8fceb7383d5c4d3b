// The host page bridge of the web build: a call goes to the page's global function of that
// name with one text (logged when the page has none), a script text is evaluated by the page,
// and the page's Module.sendMessage(entity, method) posts a message to the game
// (platform/device/page_messages.h). A failing page function is logged, never fatal.
#pragma once

#include <string_view>

#include "platform/device/host_page.h"

namespace engine {
class Engine;
}

namespace webbackend {

class WebHostPage : public device::HostPage {
public:
    // Messages from the page go to this engine while the bridge lives.
    explicit WebHostPage(engine::Engine& engine);
    ~WebHostPage() override;
    WebHostPage(const WebHostPage&) = delete;
    WebHostPage& operator=(const WebHostPage&) = delete;

    void call(std::string_view function, std::string_view argument) override;
    void evaluate(std::string_view script) override;

    // The page's message, as Module.sendMessage hands it over.
    static void receive(const char* entity, const char* method);

private:
    engine::Engine& engine_;
};

} // namespace webbackend
