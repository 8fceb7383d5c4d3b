// The web game: one engine on the page's canvas, settings in localStorage. main() sets the game
// up and hands the frame to the browser; everything it makes lives for the page's life.
//
// Hooks for the page and the browser tests (web/tests), callable as Module._name(...):
//   arena_frame_count()        frames run so far
//   arena_frame_ms()           mean time of the frame function over the last 300 frames, ms
//   arena_frame_ms_ago(i)      the time of the frame function i frames back (0: the last), ms;
//                              0 beyond the last 300
//   arena_first_frame_at()     when the first frame ended, ms from the page's navigation
//   arena_hero_count()         the heroes in the room (tagged "Player")
//   arena_hero_angle()         the local player's hero's facing, degrees in [0, 360); NaN
//                              while there is no hero
//   arena_hero_score()         its score; -1 while there is no hero
//   arena_hero_parts()         the parts its part holder holds; -1 while there is no hero
//   arena_hero_screen_x(), _y() where the main camera shows it, screen pixels with the
//                              origin at the bottom-left; NaN while there is no hero
//   arena_button_x(i), _y(i)   the centre of the on-screen turn button "left" (i = 0) or
//                              "right" (1), screen pixels as above; NaN when not shown
//   arena_controls_active()    1 while the on-screen controls ("UICOntrol") are shown
//   arena_platform()           0 Android, 1 iPhone, 2 other
//   arena_device_id()          the device id (a UTF-8 string in the module's memory)
//   arena_scene()              the current scene's name (a UTF-8 string, as above)
//   arena_net_state()          the network service's state name (a UTF-8 string, as above)
//   arena_room_players()       the players in the room (its keeper not counted); 0 outside one
//   arena_remote_heroes()      the heroes of other players in the room
//   arena_widget_x(name), _y   the centre of the widget of the active entity of that name
//                              (Module.ccall with a string), screen pixels as above; NaN when
//                              there is none
//   arena_widget_width(name), _height(name)  its size in screen pixels; NaN when there is none
//   arena_text(name)           the text of the text input or label of the active entity of that
//                              name (a UTF-8 string, as above); empty when there is none
//   arena_hero_name()          the local player's hero's name (a UTF-8 string); empty without one
//   arena_craft_parts()        the parts of the workshop's design; -1 outside the workshop
//   arena_craft_point()        the workshop's point total; -1 outside the workshop
//   arena_craft_ghost_x(), _y  where the workshop's marker stands, world units; NaN outside
// The page opens the scene named by a "#scene=NAME" fragment (a developer's shortcut, for
// example #scene=room_craft for the workshop) instead of the usual first scene.
// TEST HOOKS (test build only):
//   arena_test_give_score(n)   adds n to the hero's score; the new score, or -1
//   arena_test_store_marker(v) stores int v under "web_test_marker" in the settings
//   arena_test_read_marker()   that stored int, -1 when absent
//   arena_test_set_int(key, v) stores int v under the stored key `key` (a string), as the game
//                              would ("facebookgame" 0 switches the lobby's ad rule on)
//   arena_test_store_bytes(h)  stores the bytes written as hex digits in h (Module.ccall with
//                              a string) as the text under "web_test_bytes" and saves; 1 when
//                              the save succeeded
//   arena_test_read_bytes()    that stored text as hex digits, "-" when absent (a string)
//   arena_test_end_match()     the hero goes as at its death, and the end panel follows 2 s
//                              later; -1 while there is no hero
//   arena_test_set_heroes(n)   the arena keeps n heroes instead of its own number, and adds
//                              the missing ones at once; n, or -1 outside a match
//   arena_test_quit()          the game ends as a quit would end it (Escape does not, in a page)
// The test hooks change game state only when called; the game itself never calls them.
#include <emscripten/emscripten.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "arena/arena_population.h"
#include "core/game_config.h"
#include "core/names.h"
#include "game_start.h"
#include "hero/hero_controller.h"
#include "hud/match_hud.h"
#include "platform/backend/web/local_storage_settings.h"
#include "platform/backend/web/web_app.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/frame/scene_renderer.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"
#include "platform/render/camera.h"
#include "platform/ui/label.h"
#include "platform/ui/text_input.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget.h"
#include "workshop/workshop_controller.h"

namespace {

#ifdef ARENA_WEB_TEST_HOOKS
// The stored keys the browser tests' hooks write and read back.
constexpr const char* kMarkerKey = "web_test_marker";
constexpr const char* kBytesKey = "web_test_bytes";
#endif

struct Game {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<webbackend::App> app;
};

// Made once by main() and never freed: the browser keeps calling the frame after main returns.
Game* game = nullptr;

double notANumber() {
    return std::numeric_limits<double>::quiet_NaN();
}

HeroController* localHero() {
    if (!game) {
        return nullptr;
    }
    engine::Engine::Scope scope(*game->engine);
    const MatchHud* hud = MatchHud::current();
    return hud ? hud->hero.get() : nullptr;
}

engine::Vec3 heroOnScreen(const HeroController& hero) {
    if (render::Camera* camera = render::Camera::main(*game->engine)) {
        return camera->worldToScreenPoint(hero.entity().position());
    }
    return {static_cast<float>(notANumber()), static_cast<float>(notANumber())};
}

ui::Rect widgetRect(std::string_view name) {
    engine::Entity* e = game ? game->engine->find(name) : nullptr;
    const ui::Widget* w = e && e->activeInHierarchy() ? e->getComponent<ui::Widget>() : nullptr;
    if (!w) {
        const auto nan = static_cast<float>(notANumber());
        return {nan, nan, 0, 0};
    }
    return w->screenRect();
}

ui::Rect buttonRect(int which) {
    return widgetRect(which == 0 ? names::inputs::left : names::inputs::right);
}

WorkshopController* workshop() {
    return game ? game->engine->published<WorkshopController>() : nullptr;
}

// The scene a "#scene=NAME" fragment of the page's address asks for; empty when none.
std::string requestedScene() {
    const std::string hash = emscripten_run_script_string(
        "(function () { try { return String(window.location.hash || ''); } catch (e) { return "
        "''; } })()");
    const std::string key = "scene=";
    std::size_t at = hash.find(key);
    if (at == std::string::npos || (at != 1 && hash[at - 1] != '&')) {
        return {};
    }
    at += key.size();
    return hash.substr(at, hash.find('&', at) - at);
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE double arena_frame_count() {
    return game ? static_cast<double>(game->app->frames()) : 0;
}

EMSCRIPTEN_KEEPALIVE double arena_frame_ms() {
    return game ? game->app->averageFrameMs() : 0;
}

EMSCRIPTEN_KEEPALIVE double arena_frame_ms_ago(int ago) {
    return game ? game->app->frameMsAgo(ago) : 0;
}

EMSCRIPTEN_KEEPALIVE double arena_first_frame_at() {
    return game ? game->app->firstFrameAt() : 0;
}

EMSCRIPTEN_KEEPALIVE int arena_hero_count() {
    return game ? game->engine->countWithTag(names::tags::Player) : 0;
}

EMSCRIPTEN_KEEPALIVE double arena_hero_angle() {
    const HeroController* hero = localHero();
    return hero ? static_cast<double>(hero->entity().rotation().zDegrees()) : notANumber();
}

EMSCRIPTEN_KEEPALIVE int arena_hero_score() {
    const HeroController* hero = localHero();
    return hero ? hero->score : -1;
}

EMSCRIPTEN_KEEPALIVE int arena_hero_parts() {
    const HeroController* hero = localHero();
    if (!hero) {
        return -1;
    }
    const engine::Entity* holder = hero->partHolder.get();
    return holder ? static_cast<int>(holder->children().size()) : 0;
}

EMSCRIPTEN_KEEPALIVE double arena_hero_screen_x() {
    const HeroController* hero = localHero();
    return hero ? static_cast<double>(heroOnScreen(*hero).x) : notANumber();
}

EMSCRIPTEN_KEEPALIVE double arena_hero_screen_y() {
    const HeroController* hero = localHero();
    return hero ? static_cast<double>(heroOnScreen(*hero).y) : notANumber();
}

EMSCRIPTEN_KEEPALIVE double arena_button_x(int which) {
    return static_cast<double>(buttonRect(which).center().x);
}

EMSCRIPTEN_KEEPALIVE double arena_button_y(int which) {
    return static_cast<double>(buttonRect(which).center().y);
}

EMSCRIPTEN_KEEPALIVE int arena_controls_active() {
    return game && game->engine->findWithTag(names::tags::UICOntrol) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int arena_platform() {
    switch (device::current().platform()) {
    case device::Platform::Android:
        return 0;
    case device::Platform::IPhone:
        return 1;
    default:
        return 2;
    }
}

EMSCRIPTEN_KEEPALIVE const char* arena_device_id() {
    static std::string id;
    id = device::current().uniqueId();
    return id.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* arena_scene() {
    static std::string name;
    name = game ? game->engine->sceneName() : std::string();
    return name.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* arena_net_state() {
    static std::string state;
    state = game ? net::NetworkService::of(*game->engine).stateName() : std::string();
    return state.c_str();
}

EMSCRIPTEN_KEEPALIVE int arena_room_players() {
    if (!game) {
        return 0;
    }
    const net::NetworkService& service = net::NetworkService::of(*game->engine);
    int n = 0;
    for (const net::Player* p : service.players()) {
        n += service.inRoom() && !p->isKeeper ? 1 : 0;
    }
    return n;
}

EMSCRIPTEN_KEEPALIVE int arena_remote_heroes() {
    if (!game) {
        return 0;
    }
    int n = 0;
    for (engine::Entity* e : game->engine->findAllWithTag(names::tags::Player)) {
        const auto* view = e->getComponent<net::NetworkView>();
        n += view && !view->isMine() && !view->isRoomObject() ? 1 : 0;
    }
    return n;
}

EMSCRIPTEN_KEEPALIVE double arena_widget_x(const char* name) {
    return static_cast<double>(widgetRect(name ? name : "").center().x);
}

EMSCRIPTEN_KEEPALIVE double arena_widget_y(const char* name) {
    return static_cast<double>(widgetRect(name ? name : "").center().y);
}

EMSCRIPTEN_KEEPALIVE double arena_widget_width(const char* name) {
    return static_cast<double>(widgetRect(name ? name : "").width);
}

EMSCRIPTEN_KEEPALIVE double arena_widget_height(const char* name) {
    return static_cast<double>(widgetRect(name ? name : "").height);
}

EMSCRIPTEN_KEEPALIVE const char* arena_text(const char* name) {
    static std::string text;
    text.clear();
    engine::Entity* e = game && name ? game->engine->find(name) : nullptr;
    if (const auto* field = e ? e->getComponent<ui::TextInput>() : nullptr) {
        text = field->text;
    } else if (const auto* label = e ? e->getComponent<ui::Label>() : nullptr) {
        text = label->text;
    }
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* arena_hero_name() {
    static std::string name;
    const HeroController* hero = localHero();
    name = hero ? hero->playerName : std::string();
    return name.c_str();
}

EMSCRIPTEN_KEEPALIVE int arena_craft_parts() {
    const WorkshopController* craft = workshop();
    const engine::Entity* holder = craft ? craft->partHolder() : nullptr;
    return holder ? holder->childCount() : -1;
}

EMSCRIPTEN_KEEPALIVE int arena_craft_point() {
    const WorkshopController* craft = workshop();
    return craft ? craft->designPoints : -1;
}

EMSCRIPTEN_KEEPALIVE double arena_craft_ghost_x() {
    const WorkshopController* craft = workshop();
    const engine::Entity* ghost = craft ? craft->marker.get() : nullptr;
    return ghost ? static_cast<double>(ghost->position().x) : notANumber();
}

EMSCRIPTEN_KEEPALIVE double arena_craft_ghost_y() {
    const WorkshopController* craft = workshop();
    const engine::Entity* ghost = craft ? craft->marker.get() : nullptr;
    return ghost ? static_cast<double>(ghost->position().y) : notANumber();
}

// The hooks that change the game exist only in the build the browser tests run.
#ifdef ARENA_WEB_TEST_HOOKS
EMSCRIPTEN_KEEPALIVE int arena_test_give_score(int points) {
    HeroController* hero = localHero();
    if (!hero) {
        return -1;
    }
    hero->score += points;
    return hero->score;
}

EMSCRIPTEN_KEEPALIVE int arena_test_end_match() {
    HeroController* hero = localHero();
    if (!hero) {
        return -1;
    }
    engine::Engine::Scope scope(*game->engine);
    game->engine->destroy(&hero->entity());
    if (MatchHud* hud = MatchHud::current()) {
        hud->invoke(names::calls::getEnd, 2);
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE int arena_test_set_heroes(int heroes) {
    if (!game) {
        return -1;
    }
    for (engine::Entity* root : game->engine->roots()) {
        if (auto* map = root->getComponent<ArenaPopulation>()) {
            map->overrideTargets(-1, heroes);
            map->fillToTarget();
            return heroes;
        }
    }
    return -1;
}

EMSCRIPTEN_KEEPALIVE void arena_test_quit() {
    if (game) {
        game->engine->quit();
    }
}

EMSCRIPTEN_KEEPALIVE void arena_test_store_marker(int value) {
    if (game) {
        game->engine->settings().setInt(kMarkerKey, value);
        game->engine->settings().flush();
    }
}

EMSCRIPTEN_KEEPALIVE void arena_test_set_int(const char* key, int value) {
    if (game && key && *key) {
        game->engine->settings().setInt(key, value);
    }
}

EMSCRIPTEN_KEEPALIVE int arena_test_read_marker() {
    if (!game || !game->engine->settings().hasKey(kMarkerKey)) {
        return -1;
    }
    return game->engine->settings().getInt(kMarkerKey, -1);
}

EMSCRIPTEN_KEEPALIVE int arena_test_store_bytes(const char* hex) {
    if (!game || !hex) {
        return 0;
    }
    std::string bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2) {
        bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    }
    engine::SettingsStore& store = game->engine->settings();
    store.setString(kBytesKey, bytes);
    store.flush();
    return store.dirty() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE const char* arena_test_read_bytes() {
    static std::string hex;
    hex = "-";
    if (game && game->engine->settings().hasKey(kBytesKey)) {
        hex.clear();
        static constexpr char kDigits[] = "0123456789abcdef";
        for (const char c : game->engine->settings().getString(kBytesKey)) {
            const auto b = static_cast<unsigned char>(c);
            hex += kDigits[b >> 4];
            hex += kDigits[b & 0xF];
        }
    }
    return hex.c_str();
}
#endif

} // extern "C"

int main() {
    webbackend::installConsoleLog();
    // The page's game is a player's: with no server in its settings, the local one.
    config::useLocalServerByDefault();
    auto settings = std::make_shared<engine::SettingsStore>(
        std::make_unique<webbackend::LocalStorageSettingsBackend>());
    std::random_device entropy;
    const std::uint64_t seed = static_cast<std::uint64_t>(entropy()) << 32 | entropy();

    game = new Game;
    game->engine =
        std::make_unique<engine::Engine>(engine::EngineDef{.seed = seed, .settings = settings});
    apps::installMedia();
    game->app = std::make_unique<webbackend::App>(*game->engine);
    webbackend::AppDef def;
    def.buildFrame = frame::buildDrawList;
    if (!game->app->open(def)) {
        return 1;
    }
    apps::startGame(*game->app, *game->engine, requestedScene());
    return game->app->run();
}
