#include "hud/camera_follower.h"

#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/port_registry.h"
#include "platform/render/camera.h"

CameraFollower* CameraFollower::current() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<CameraFollower>() : nullptr;
}

void CameraFollower::start() {
    engine().publish(this);
    engine::publishPort<CameraFollowPort>(engine(), *this);
    if (engine().sceneName() != names::scenes::room_craft) {
        return;
    }
    auto* camera = getComponent<render::Camera>();
    if (!camera) {
        return;
    }
    const float aspect =
        static_cast<float>(engine().screenWidth()) / static_cast<float>(engine().screenHeight());
    const float s = aspect / kWorkshopAspect;
    if (s < 1) {
        camera->viewport = {0, (1 - s) / 2, 1, s};
    } else {
        const float w = 1 / s;
        camera->viewport = {(1 - w) / 2, 0, w, 1};
    }
}

void CameraFollower::lateUpdate() {
    engine::Entity* followed = target.get();
    if (!followed) {
        return;
    }
    const engine::Vec3 here = entity().position();
    const engine::Vec3 there = followed->position();
    entity().setPosition(engine::lerp(here, {there.x, there.y, here.z}, catchUpFraction));
}
