// The camera follower: carries the main camera after the local player's hero, covering a
// fixed fraction of the remaining distance each frame; in the workshop it letterboxes the
// camera to a fixed aspect. It is the hero's camera follow port, published at its start.
#pragma once

#include "core/camera_follow_port.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

class CameraFollower : public engine::Component, public CameraFollowPort {
public:
    static constexpr float kWorkshopAspect = 1.775f;
    static CameraFollower* current();

    engine::Ref<engine::Entity> target;
    float catchUpFraction = 0.15f; // of the remaining distance, each frame

    void start() override;
    void lateUpdate() override;

    // The camera follow port.
    void follow(engine::Entity& followed) override { target = &followed; }
    engine::Entity& cameraRig() override { return entity(); }
};
