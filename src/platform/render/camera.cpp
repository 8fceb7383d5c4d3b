/*
 * Registers a camera with the engine's RenderWorld from awake to onDestroy and converts between
 * world units and target pixels. Both conversions build on pixelRect and pixelsPerUnit, so the
 * viewport, target texture and orthographicSize affect them alike.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"

namespace render {

Camera::Camera() : seq_(nextCreationSeq()) {}

void Camera::awake() {
    RenderWorld::of(engine()).add(*this);
}

void Camera::onDestroy() {
    // Uses find, not of, so that destroying a camera never makes a RenderWorld just to leave it.
    if (RenderWorld* w = RenderWorld::find(engine())) {
        w->remove(*this);
    }
}

int Camera::targetWidth() const {
    return targetTexture ? targetTexture->width() : engine().screenWidth();
}

int Camera::targetHeight() const {
    return targetTexture ? targetTexture->height() : engine().screenHeight();
}

Camera::Rect Camera::pixelRect() const {
    const auto w = static_cast<float>(targetWidth());
    const auto h = static_cast<float>(targetHeight());
    return {viewport.x * w, viewport.y * h, viewport.width * w, viewport.height * h};
}

float Camera::pixelsPerUnit() const {
    // The floor keeps a zero or negative size from dividing by zero or flipping the picture. A 600
    // pixel high viewport at size 15 gives 600 / 30 = 20 pixels per unit.
    const float size = std::max(orthographicSize, 1e-4f);
    return pixelRect().height / (2 * size);
}

engine::Vec3 Camera::worldToScreenPoint(engine::Vec3 world) const {
    const Rect px = pixelRect();
    const float ppu = pixelsPerUnit();
    const engine::Vec3 c = entity().position();
    return {px.x + px.width / 2 + (world.x - c.x) * ppu,
            px.y + px.height / 2 + (world.y - c.y) * ppu, world.z - c.z};
}

engine::Vec3 Camera::screenToWorldPoint(engine::Vec3 screen) const {
    const Rect px = pixelRect();
    // A viewport of zero height gives 0 pixels per unit, which the divisions below could not take.
    const float ppu = std::max(pixelsPerUnit(), 1e-6f);
    const engine::Vec3 c = entity().position();
    return {c.x + (screen.x - px.x - px.width / 2) / ppu,
            c.y + (screen.y - px.y - px.height / 2) / ppu, c.z + screen.z};
}

Camera* Camera::main(engine::Engine& e) {
    const RenderWorld* w = RenderWorld::find(e);
    if (!w) {
        return nullptr;
    }
    for (Camera* c : w->cameras()) {
        if (c->isActiveAndEnabled() && c->entity().compareTag("MainCamera")) {
            return c;
        }
    }
    return nullptr;
}

} // namespace render
