/*
 * Resets the counters before the lobby can read them, then starts a timed routine. The wait is
 * fixed: it does not depend on the ad service, whose completion callback is empty.
 */
#include "scenes/ui_start.h"

#include "core/names.h"
#include "platform/device/ad_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "scenes/match_start.h"

void UI_Start::start() {
    scenes::resetOpeningCounters(engine().settings());
    device::ads().initialize([] {});
    startRoutine(ads());
}

engine::Routine UI_Start::ads() {
    co_await engine::WaitSeconds{kSeconds};
    engine().loadScene(names::scenes::room_name);
}
