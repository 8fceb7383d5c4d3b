/*
 * Registers the game's content with an engine: physics layers, then entity templates, then the
 * catalogue of part names, then the four scenes. Scenes and the catalogue are registered as
 * functions under a name, so nothing is built here. The opening scene's name must be among those
 * registered.
 */
#include "content/game/game_content.h"

#include <memory>
#include <string>

#include "balance/balance.h"
#include "content/game/layers.h"
#include "content/game/scenes.h"
#include "content/game/templates.h"
#include "core/game_catalogue.h"
#include "core/names.h"
#include "platform/engine/engine.h"

namespace content {
namespace {

constexpr const char* kGameVersion = "1.0.0";

// Copies the part names in the order of the balance tables, so a part's position in its list
// equals its row there.
std::shared_ptr<GameCatalogue> makeCatalogue() {
    auto catalogue = std::make_shared<GameCatalogue>();
    catalogue->gameVersion = kGameVersion;
    for (const auto& def : balance::boxes) {
        catalogue->boxParts.emplace_back(def.name);
    }
    for (const auto& def : balance::jets) {
        catalogue->jetParts.emplace_back(def.name);
    }
    for (const auto& def : balance::guns) {
        catalogue->gunParts.emplace_back(def.name);
    }
    for (const auto& def : balance::armors) {
        catalogue->armorParts.emplace_back(def.name);
    }
    return catalogue;
}

} // namespace

void installGame(engine::Engine& e) {
    // Stays alive to the end of the function, so it spans each registration below.
    engine::Engine::Scope scope(e);
    content_layers::install(e);
    content_templates::installVehicles(e);
    content_templates::installArena(e);
    content_templates::installWorkshop(e);
    e.resources().addAsset<GameCatalogue>(std::string(names::templates::GameSetting),
                                          makeCatalogue);
    e.registerScene(std::string(names::scenes::room_start), content_scenes::buildRoomStart);
    e.registerScene(std::string(names::scenes::room_name), content_scenes::buildRoomName);
    e.registerScene(std::string(names::scenes::room_game), content_scenes::buildRoomGame);
    e.registerScene(std::string(names::scenes::room_craft), content_scenes::buildRoomCraft);
}

std::string_view firstScene() {
    return names::scenes::room_start;
}

} // namespace content
