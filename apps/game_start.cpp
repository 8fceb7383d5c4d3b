#include "game_start.h"

#include "content/art/sprite_source.h"
#include "content/game/game_content.h"
#include "platform/backend/backend.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "scenes/match_start.h"

namespace apps {

void startGame(backend::App& app, engine::Engine& engine) {
    art::installSpriteSource();
    device::setCurrent(&app.device());
    content::installGame(engine);
    scenes::prepareMatchStart(engine);
    engine.loadSceneNow(content::firstScene());
}

} // namespace apps
