#include "game_start.h"

#include <string>

#include "content/art/sprite_source.h"
#include "content/game/game_content.h"
#include "content/sounds/sound_source.h"
#include "core/game_config.h"
#include "platform/backend/backend.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/net/network_service.h"
#include "scenes/match_start.h"

namespace apps {

void installMedia() {
    art::installSpriteSource();
    sounds::installSoundSource();
}

bool startGame(backend::App& app, engine::Engine& engine, std::string_view scene) {
    device::setCurrent(&app.device());
    content::installGame(engine);
    const bool known = scene.empty() || engine.hasScene(scene);
    if (!known) {
        engine::logError("arena: there is no scene named \"" + std::string(scene) + "\"; opening " +
                         std::string(content::firstScene()));
    }
    // Online is a deployment setting: with a room server the lobby's connection goes there,
    // and the switches to offline mode are refused.
    if (const std::string& server = config::get().roomServer; !server.empty()) {
        net::NetworkService::of(engine).useRoomServer(server);
    }
    if (known && !scene.empty()) {
        // Past the opening scene and the lobby: what they would have settled is settled.
        scenes::prepareMatchStart(engine);
        engine.loadSceneNow(scene);
    } else {
        engine.loadSceneNow(content::firstScene());
    }
    return known;
}

} // namespace apps
