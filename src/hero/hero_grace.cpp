// The spawn grace of a player's fresh hero: until it ends, the hero's contact handler takes no
// damage (a shot is spent on it, a hole takes nothing), on every copy. It ends with its time,
// or when the hero first fires: its controlling client tells every copy ("endgrace"), and the
// room host, which counts the grace as well, stops counting it then.
#include <string>

#include "core/names.h"
#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/net/network_view.h"

bool HeroController::graced() const {
    return !graceOver_ && graceUntil_ > 0 && engine().time().time < graceUntil_;
}

void HeroController::gunFired() {
    if (graceOver_ || !isMine() || !graced()) {
        return;
    }
    graceOver_ = true;
    if (net::NetworkView* view = networkView()) {
        view->rpc(names::remote::endgrace, net::RpcTarget::All);
    }
}

void HeroController::endGrace() {
    graceOver_ = true;
}
