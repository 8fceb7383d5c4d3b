// The camera follower: carries the main camera after the local player's hero, covering a
// fixed fraction of the remaining distance each frame; in the workshop it letterboxes the
// camera to a fixed aspect.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class FollowTarget : public engine::Component {
public:
    static constexpr float kWorkshopAspect = 1.775f;
    static FollowTarget* In();

    engine::Ref<engine::Entity> target;
    float smoothTime = 0.15f;

    void start() override;
    void lateUpdate() override;
};
