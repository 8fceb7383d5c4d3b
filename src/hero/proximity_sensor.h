// The hero's proximity sensor: on each pulse it records the entities within its range that
// carry one of its tags (never its own entity); afterwards it answers which recorded entity
// with a given tag is nearest to it now. Range and tags are authored in the hero template.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

class ProximitySensor final : public engine::Component {
public:
    float range = 14;
    std::vector<std::string> tags{"Player", "BoxI"};

    void pulse();
    // The nearest detected entity carrying `tag` that still exists, or nullptr.
    engine::Entity* nearestWithTag(std::string_view tag) const;
    const std::vector<engine::Ref<engine::Entity>>& detected() const { return detected_; }

private:
    std::vector<engine::Ref<engine::Entity>> detected_;
    // What the last pulse saw of each detected entity: where it stood and under which of the
    // tags it was found. While the engine's placement version is the one of the pulse, none
    // of them has moved, changed its tag or activity, or gone since, so a question right after
    // the pulse (the usual one) is answered from here.
    struct Seen {
        engine::Entity* entity;
        engine::Vec3 at;
        std::size_t tag;
    };
    std::vector<Seen> seen_;
    std::vector<std::string> seenTags_; // the tags as they were at the pulse
    std::uint64_t seenVersion_ = 0;
    const engine::Engine* seenIn_ = nullptr;
};
