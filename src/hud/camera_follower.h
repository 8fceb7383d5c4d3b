// The camera follower: carries the main camera after the local player's hero, covering a
// fixed fraction of the remaining distance each frame. In the match it keeps the view inside
// the arena and its wall, so that near a wall the arena still fills the screen; in the
// workshop it letterboxes the camera to a fixed aspect on a screen wider than tall, and gives
// it the whole screen on one held upright (the workshop's layout then fits the grid to the
// width). It is the hero's camera follow port, published at its start.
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
    // The half-size of the square, round the origin, that the view keeps inside (world
    // units); 0: the view goes wherever the target does. A square smaller than the view keeps
    // the view on its middle.
    float keepInside = 0;

    void start() override;
    void lateUpdate() override;

    // The camera follow port.
    void follow(engine::Entity& followed) override { target = &followed; }
    engine::Entity& cameraRig() override { return entity(); }

private:
    void letterboxWorkshop();
    void stayInside();
};
