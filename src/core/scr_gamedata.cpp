/*
 * Holds one catalogue for the whole process; In() returns null while nothing is cached and no
 * engine is current.
 */
#include "core/scr_gamedata.h"

#include "core/names.h"
#include "platform/engine/engine.h"

std::shared_ptr<Scr_GameData> Scr_GameData::instance;

Scr_GameData* Scr_GameData::In() {
    if (!instance) {
        if (engine::Engine* e = engine::Engine::currentOrNull()) {
            instance = e->resources().load<Scr_GameData>(names::templates::GameSetting);
        }
    }
    return instance.get();
}
