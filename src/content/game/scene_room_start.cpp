// The opening scene "room_start": the game's title over the arena for the three seconds
// before the lobby.
#include "ads/page_hooks.h"
#include "ads/placeholders.h"
#include "content/game/menu_backdrop.h"
#include "content/game/scenes.h"
#include "content/game/ui_build.h"
#include "platform/engine/engine.h"
#include "platform/ui/label.h"
#include "scenes/opening_scene.h"
#include "scenes/quit_on_escape_or_back.h"

namespace content_scenes {

void buildRoomStart(engine::Engine& e) {
    using namespace ui_build;
    engine::Entity* root = buildMenuBackdrop(e);
    const render::Color gold{1.0f, 0.86f, 0.35f, 1};
    const render::Color soft{0.85f, 0.9f, 1.0f, 1};
    auto* title =
        label(e, root, "title", "ARENA", {.offset = {0, 40}, .size = {600, 140}}, 120, gold);
    title->bold = true;
    // Short enough for a phone held upright (about 650 reference pixels across).
    label(e, root, "tagline", "Build it. Grow it. Outlast the arena.",
          {.offset = {0, -55}, .size = {600, 40}}, 26, soft);
    label(e, root, "loading", "Loading...",
          {.anchor = {0.5f, 0}, .offset = {0, 60}, .size = {600, 30}}, 20, {0.7f, 0.76f, 0.86f, 1});

    engine::Entity* opening = e.createEntity("UI_Start");
    opening->addComponent<OpeningScene>();
    opening->addComponent<QuitOnEscapeOrBack>();
    // The page hears that the game has loaded; the ad pop-up and the page check stand here.
    opening->addComponent<GameLoadedHook>();
    opening->addComponent<PopupAdPlaceholder>();
    opening->addComponent<PageCheckPlaceholder>();
}

} // namespace content_scenes
