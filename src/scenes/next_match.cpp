/*
 * Runs a routine that counts 3, 2, 1 on the label, one second each, and then loads "room_game"
 * through the network service.
 */
#include "scenes/next_match.h"

#include <string>

#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/net/network_service.h"
#include "platform/ui/label.h"
#include "scenes/match_start.h"

void NextMatch::start() {
    startRoutine(run());
}

engine::Routine NextMatch::run() {
    for (int left = kSeconds; left > 0; --left) {
        // Looked up on each pass, so the countdown goes on without a label.
        if (ui::Label* l = countdown.get()) {
            l->text = "Next match in " + std::to_string(left);
        }
        co_await engine::WaitSeconds{1};
    }
    scenes::prepareNextMatch(engine());
    net::NetworkService::of(engine()).loadLevel(names::scenes::room_game);
}
