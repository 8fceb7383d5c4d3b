/*
 * Moves the camera towards its target and fits its viewport to the screen. start publishes the
 * follower both as itself and as the follow port, through which a target is set. In lateUpdate the
 * viewport is fitted first, because stayInside, which runs after the move, derives the view's
 * width from it.
 */
#include "hud/camera_follower.h"

#include <algorithm>

#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/port_registry.h"
#include "platform/render/camera.h"

// Null when there is no engine, or before start has published a follower.
CameraFollower* CameraFollower::current() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? e->published<CameraFollower>() : nullptr;
}

void CameraFollower::start() {
    engine().publish(this);
    engine::publishPort<CameraFollowPort>(engine(), *this);
    letterboxWorkshop();
}

// Checked every frame in the workshop, so that a phone turned round is fitted anew.
void CameraFollower::letterboxWorkshop() {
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
    // Tested first, because an upright screen also has s below 1 and would otherwise get bars. For
    // the other cases, a 4:3 screen gives s of about 0.75, so the view takes 75% of the height; a
    // 2:1 screen gives w of about 0.89 of the width.
    if (aspect < 1) {
        camera->viewport = {0, 0, 1, 1}; // held upright: bars would leave a strip of grid
    } else if (s < 1) {
        camera->viewport = {0, (1 - s) / 2, 1, s};
    } else {
        const float w = 1 / s;
        camera->viewport = {(1 - w) / 2, 0, w, 1};
    }
}

void CameraFollower::lateUpdate() {
    letterboxWorkshop();
    engine::Entity* followed = target.get();
    if (!followed) {
        return;
    }
    const engine::Vec3 here = entity().position();
    const engine::Vec3 there = followed->position();
    // Keeps the camera's own z. At a fraction of 0.15 a target 10 units off is approached by 1.5
    // units, then by 1.275.
    entity().setPosition(engine::lerp(here, {there.x, there.y, here.z}, catchUpFraction));
    stayInside();
}

void CameraFollower::stayInside() {
    const auto* camera = getComponent<render::Camera>();
    if (keepInside <= 0 || !camera) {
        return;
    }
    const float halfHeight = camera->orthographicSize;
    const float pixelsWide = static_cast<float>(engine().screenWidth()) * camera->viewport.width;
    const float pixelsHigh = static_cast<float>(engine().screenHeight()) * camera->viewport.height;
    const float halfWidth = pixelsHigh > 0 ? halfHeight * pixelsWide / pixelsHigh : halfHeight;
    auto within = [this](float v, float halfView) {
        // With keepInside 50 and a half view of 30 the centre may move from -20 to 20.
        const float room = keepInside - halfView;
        return room <= 0 ? 0.0f : std::clamp(v, -room, room);
    };
    engine::Vec3 p = entity().position();
    p.x = within(p.x, halfWidth);
    p.y = within(p.y, halfHeight);
    entity().setPosition(p);
}
