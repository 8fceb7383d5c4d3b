/*
 * Resets the opening counters, gives the ad service an empty callback, and leaves the scene change
 * to a routine that runs on after start() returns.
 */
#include "scenes/opening_scene.h"

#include "core/names.h"
#include "platform/device/ad_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "scenes/match_start.h"

void OpeningScene::start() {
    scenes::resetOpeningCounters(engine().settings());
    device::ads().initialize([] {});
    startRoutine(openLobbyLater());
}

engine::Routine OpeningScene::openLobbyLater() {
    co_await engine::WaitSeconds{kSeconds};
    engine().loadScene(names::scenes::room_name);
}
