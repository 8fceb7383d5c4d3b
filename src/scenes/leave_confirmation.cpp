/*
 * Runs the question shown before a match is left. Whether it stands is read from the panel's
 * active flag, so a missing panel means never asking. update() turns keys into ask(), stay() and
 * leave(), and leave() hides the panel before handing over to the room's exitMatch().
 */
#include "scenes/leave_confirmation.h"

#include "core/match_hud_port.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/port_registry.h"
#include "scenes/match_room.h"

void LeaveConfirmation::start() {
    if (engine::Entity* panel = question.get()) {
        panel->setActive(false);
    }
}

bool LeaveConfirmation::asking() const {
    const engine::Entity* panel = question.get();
    return panel && panel->activeSelf();
}

void LeaveConfirmation::ask() {
    engine::Entity* panel = question.get();
    if (!panel || panel->activeSelf()) {
        return;
    }
    if (engine::Entity* line = keys.get()) {
        const MatchHudPort* hud = engine::findPort<MatchHudPort>(engine());
        line->setActive(!(hud && hud->touchControls()));
    }
    panel->setActive(true);
    askedInFrame_ = engine().time().frameCount;
    engine::logInfo("match: asked whether to leave");
}

void LeaveConfirmation::leave() {
    stay();
    engine::logInfo("match: leaving, as asked");
    if (MatchRoom* r = room.get()) {
        r->exitMatch();
    }
}

void LeaveConfirmation::stay() {
    if (asking()) {
        question->setActive(false);
    }
}

void LeaveConfirmation::update() {
    const engine::Input& in = engine().input();
    // A control may have called ask() earlier in this same frame; the frame numbers then match,
    // and neither Enter nor Escape answers until the next frame.
    const bool answering = asking() && askedInFrame_ != engine().time().frameCount;
    if (in.keyDown(engine::Key::Escape)) {
        if (answering) {
            stay();
        } else {
            ask();
        }
    } else if (answering && in.keyDown(engine::Key::Enter)) {
        leave();
    }
}
