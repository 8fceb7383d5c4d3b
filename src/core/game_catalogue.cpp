/*
 * Hands out the shared catalogue, loading it through the current engine, and returns null while
 * there is no engine.
 */
#include "core/game_catalogue.h"

#include "core/names.h"
#include "platform/engine/engine.h"

std::shared_ptr<GameCatalogue> GameCatalogue::cached;

GameCatalogue* GameCatalogue::current() {
    if (!cached) {
        if (engine::Engine* e = engine::Engine::currentOrNull()) {
            cached = e->resources().load<GameCatalogue>(names::templates::GameSetting);
        }
    }
    return cached.get();
}
