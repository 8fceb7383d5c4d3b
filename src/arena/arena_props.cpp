#include "arena/arena_props.h"

#include "balance/balance.h"
#include "platform/engine/engine.h"
#include "platform/render/line_renderer.h"

// The turning of holes and decorations and the beacons' lines only show: where no frame is
// drawn they wait (a hole is round: it tears off what touches it whichever way it faces).
void Hole::update() {
    if (!engine().drawsFrames()) {
        return;
    }
    if (engine::Entity* t = turned_.get()) {
        t->rotate({0, 0, balance::kHoleTurnDegreesPerSecond * engine().time().deltaTime});
    }
}

void TurningDecoration::update() {
    if (!engine().drawsFrames()) {
        return;
    }
    if (engine::Entity* t = turned_.get()) {
        t->rotate({0, 0, balance::kBeaconTurnDegreesPerFrame});
    }
}

void BeaconLine::start() {
    line_ = getComponent<render::LineRenderer>();
    if (line_ && line_->positionCount() < 2) {
        line_->setPositionCount(2);
    }
}

void BeaconLine::update() {
    if (!engine().drawsFrames()) {
        return; // set again at the next drawn frame
    }
    render::LineRenderer* line = line_.get();
    engine::Entity* first = entity().child(0);
    engine::Entity* parent = entity().parent();
    engine::Entity* grandparent = parent ? parent->parent() : nullptr;
    if (!line || !first || !grandparent) {
        return;
    }
    line->setPosition(0, first->position());
    line->setPosition(1, grandparent->position());
}
