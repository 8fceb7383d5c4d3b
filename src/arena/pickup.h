// A loose pickup box: shows one of three looks; a vehicle that touches it gains a box and 5
// points and grows by one part, and the pickup vanishes with an effect. Pickups are local to
// each client.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace render {
class SpriteRenderer;
}

class Pickup final : public engine::Component {
public:
    engine::Ref<render::SpriteRenderer> spriteRenderer;
    std::vector<std::string> looks; // sprite names; one of the first three is shown
    std::string takenEffect;        // the template of the effect it vanishes with
    bool taken = false;             // a vehicle has taken it; it goes at the frame's end

    void start() override;
    void onContactBegin(const engine::Contact& contact) override;
    void showTakenEffect();
};
