/*
 * Carries traffic both ways between the game and the page's script. Outgoing calls pass through
 * the EM_JS functions to ArenaWeb.host, while incoming messages enter at the exported C function
 * and reach the engine's message queue through the static receive. A C export has no object to
 * work on, so the bridge constructed last is remembered in gReceiver.
 */
#include "platform/backend/web/web_host_page.h"

#include <emscripten/emscripten.h>

#include <string>

#include "platform/device/page_messages.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

// Lengths go along because a string_view need not end in a zero byte.
EM_JS(void, webjs_page_call, (const char* name, int nameLength, const char* arg, int argLength),
      { ArenaWeb.host.call(UTF8ToString(name, nameLength), UTF8ToString(arg, argLength)); });
EM_JS(void, webjs_page_evaluate, (const char* script, int length),
      { ArenaWeb.host.evaluate(UTF8ToString(script, length)); });

namespace webbackend {
namespace {

WebHostPage* gReceiver = nullptr;

} // namespace

WebHostPage::WebHostPage(engine::Engine& engine) : engine_(engine) {
    gReceiver = this;
}

WebHostPage::~WebHostPage() {
    // A bridge constructed later may already hold the slot, so only the current holder clears it.
    if (gReceiver == this) {
        gReceiver = nullptr;
    }
}

void WebHostPage::call(std::string_view function, std::string_view argument) {
    webjs_page_call(function.data(), static_cast<int>(function.size()), argument.data(),
                    static_cast<int>(argument.size()));
}

void WebHostPage::evaluate(std::string_view script) {
    webjs_page_evaluate(script.data(), static_cast<int>(script.size()));
}

void WebHostPage::receive(const char* entity, const char* method) {
    if (!gReceiver) {
        engine::logWarning("page: a message arrived with no game to take it");
        return;
    }
    // A null name becomes an empty one, which post drops with a warning.
    device::PageMessages::of(gReceiver->engine_).post(entity ? entity : "", method ? method : "");
}

} // namespace webbackend

// The page's half is Module.sendMessage in runtime.js.
extern "C" EMSCRIPTEN_KEEPALIVE void arena_page_message(const char* entity, const char* method) {
    webbackend::WebHostPage::receive(entity, method);
}
