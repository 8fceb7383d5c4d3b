#include "arena/arena_props.h"

#include "balance/balance.h"
#include "platform/engine/engine.h"
#include "platform/render/line_renderer.h"

// The turning of holes and decorations and the beacons' lines only show: where no frame is
// drawn they wait (a hole is round: it tears off what touches it whichever way it faces).
void Scr_Hole::update() {
    if (!engine().drawsFrames()) {
        return;
    }
    if (engine::Entity* t = tan.get()) {
        t->rotate({0, 0, balance::kHoleTurnDegreesPerSecond * engine().time().deltaTime});
    }
}

void ScrRot::update() {
    if (!engine().drawsFrames()) {
        return;
    }
    if (engine::Entity* t = tan.get()) {
        t->rotate({0, 0, balance::kBeaconTurnDegreesPerFrame});
    }
}

void box_line::start() {
    lineRenderer = getComponent<render::LineRenderer>();
    if (lineRenderer && lineRenderer->positionCount() < 2) {
        lineRenderer->setPositionCount(2);
    }
}

void box_line::update() {
    if (!engine().drawsFrames()) {
        return; // set again at the next drawn frame
    }
    render::LineRenderer* line = lineRenderer.get();
    engine::Entity* first = entity().child(0);
    engine::Entity* parent = entity().parent();
    engine::Entity* grandparent = parent ? parent->parent() : nullptr;
    if (!line || !first || !grandparent) {
        return;
    }
    line->setPosition(0, first->position());
    line->setPosition(1, grandparent->position());
}
