// The hero's proximity sensor: on each pulse it records the entities within its range that
// carry one of its tags (never its own entity); afterwards it answers which recorded entity
// with a given tag is nearest to it now. Range and tags are authored in the hero template.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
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
};
