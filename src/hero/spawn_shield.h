// Shows a hero's spawn grace on its vehicle: a ring round it, just beyond its outermost part,
// that pulses while the grace lasts and blinks quickly in its last second, then goes. Visual
// only: it reads the hero's grace and changes nothing else; the ring is laid out only for
// drawn frames.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace render {
class LineRenderer;
}
class HeroController;

class SpawnShield : public engine::Component {
public:
    engine::Ref<render::LineRenderer> ring; // on an entity of its own under the hero

    void start() override;
    void lateUpdate() override;

private:
    void layOut(render::LineRenderer& line, double now, double endsAt);

    engine::Ref<HeroController> hero_;
};
