// An orthographic camera looking down the z axis at the x-y play plane. It draws into its part
// of the screen (viewport, in fractions with the origin at the bottom-left) or, when it has a
// target texture, into that texture. Screen points use the engine::Input convention: pixels
// with the origin at the bottom-left. Camera rotation is not applied (the game's cameras never
// turn).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/render/color.h"
#include "platform/render/render_target.h"

namespace engine {
class Engine;
}

namespace render {

class Camera final : public engine::Component {
public:
    float orthographicSize = 15; // half the view height in world units
    struct Rect {
        float x = 0, y = 0, width = 1, height = 1;
    } viewport; // fractions of the screen (or target), origin bottom-left
    Color background{0.08f, 0.09f, 0.11f, 1};
    bool clearBackground = true;             // false: draws over what lower-depth cameras drew
    int depth = 0;                           // lower draws first
    std::uint32_t cullingMask = 0xFFFFFFFFu; // bit n set: draws entities on layer n
    std::shared_ptr<RenderTarget> targetTexture;

    // World point to pixels of this camera's target (the screen unless it has a target
    // texture), origin bottom-left; z is the world point's z distance from the camera.
    engine::Vec3 worldToScreenPoint(engine::Vec3 world) const;
    // The inverse: z of the screen point is the distance from the camera along z.
    engine::Vec3 screenToWorldPoint(engine::Vec3 screen) const;

    // The first active, enabled camera (in creation order) whose entity is tagged "MainCamera".
    static Camera* main(engine::Engine& e);

    // Pixels of the target it draws into, and its viewport there (origin bottom-left).
    int targetWidth() const;
    int targetHeight() const;
    Rect pixelRect() const;
    // Target pixels per world unit.
    float pixelsPerUnit() const;

    std::uint64_t creationSeq() const { return seq_; }

    void awake() override;
    void onDestroy() override;

    Camera();

private:
    std::uint64_t seq_;
};

} // namespace render
