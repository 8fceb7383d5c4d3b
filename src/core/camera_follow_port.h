// What the hero needs of the camera follower, as an interface, so that the hero never
// includes the HUD: the local player's hero asks to be followed, and every hero culls its
// parts by its distance to the camera. The follower implements it and publishes itself as
// this port at its start (engine/port_registry.h).
#pragma once

namespace engine {
class Entity;
}

class CameraFollowPort {
public:
    // From now on the camera follows `target`.
    virtual void follow(engine::Entity& target) = 0;
    // The entity that carries the main camera (what goes with the camera is parented to it).
    virtual engine::Entity& cameraRig() = 0;

protected:
    ~CameraFollowPort() = default;
};
