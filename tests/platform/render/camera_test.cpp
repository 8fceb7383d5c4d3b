// Camera mapping between world and screen points, viewports, target textures, the main camera.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"

using engine::Vec3;
using render::Camera;

namespace {

// Screen coordinates run into the hundreds and pass through float division, so the default
// tolerance is a thousandth instead of exact equality.
void expectNear(Vec3 got, Vec3 want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

} // namespace

TEST(CameraMapping, WorldToScreenAndBackThroughViewports) {
    engine::Engine e(engine::EngineDef{.screenWidth = 800, .screenHeight = 600});
    engine::Entity* holder = e.createEntity("camera");
    holder->setPosition({10, -5, -10});
    auto* cam = holder->addComponent<Camera>();
    // This is half the visible height: the view spans 10 world units from bottom to top, whatever
    // the width.
    cam->orthographicSize = 5;

    // Screen z is the distance in front of the camera, so world z 0 seen from z -10 gives 10. The
    // right half is centred on x = 600, hence 600 + 1 * 60 = 660. The letterbox is 300 pixels high
    // and still centred on y = 300, hence 300 + 2 * 30 = 360.
    const struct {
        const char* what;
        Camera::Rect viewport;
        Vec3 world, screen;
    } cases[] = {
        // 600 pixels show 10 units: 60 pixels per unit, centred on (400, 300).
        {"full, centre", {0, 0, 1, 1}, {10, -5, 0}, {400, 300, 10}},
        {"full, right and up", {0, 0, 1, 1}, {12, -4, 0}, {520, 360, 10}},
        {"full, beyond the edge", {0, 0, 1, 1}, {0, -5, 2}, {-200, 300, 12}},
        {"right half", {0.5f, 0, 0.5f, 1}, {11, -5, 0}, {660, 300, 10}},
        // Half the height: 30 pixels per unit.
        {"letterboxed", {0, 0.25f, 1, 0.5f}, {12, -3, 0}, {460, 360, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cam->viewport = c.viewport;
        expectNear(cam->worldToScreenPoint(c.world), c.screen);
        // The way back needs the depth in z to restore the world z, which is why whole points are
        // compared.
        expectNear(cam->screenToWorldPoint(c.screen), c.world);
    }
}

TEST(CameraMapping, ATargetTextureGivesItsOwnPixels) {
    engine::Engine e(engine::EngineDef{.screenWidth = 800, .screenHeight = 600});
    auto* cam = e.createEntity("minimap")->addComponent<Camera>();
    cam->orthographicSize = 10;
    cam->targetTexture = std::make_shared<render::RenderTarget>(256, 128, 16);
    EXPECT_EQ(cam->targetWidth(), 256);
    EXPECT_EQ(cam->targetHeight(), 128);
    // The scale comes from the texture and not from the screen: 128 pixels over 20 units is 6.4.
    // The point (10, 5) then lies 64 and 32 pixels from the centre (64 pixels up the texture's
    // height, 128 across).
    EXPECT_FLOAT_EQ(cam->pixelsPerUnit(), 6.4f);
    expectNear(cam->worldToScreenPoint({10, 5, 0}), {192, 96, 0});
    // Without a texture the camera falls back to the screen at 600 / 20 = 30 pixels per unit,
    // giving 400 + 300 and 300 + 150.
    cam->targetTexture.reset();
    expectNear(cam->worldToScreenPoint({10, 5, 0}), {700, 450, 0});
}

TEST(CameraMain, IsTheFirstActiveEnabledCameraTaggedMainCamera) {
    engine::Engine e;
    EXPECT_EQ(Camera::main(e), nullptr);
    e.createEntity("untagged")->addComponent<Camera>(); // made first, never the main one
    // Made before the other tagged cameras, so it must win by creation order as soon as it is
    // active again.
    auto* asleep = e.createEntity("asleep")->addComponent<Camera>();
    asleep->entity().setTag("MainCamera");
    asleep->entity().setActive(false);
    auto* first = e.createEntity("first")->addComponent<Camera>();
    first->entity().setTag("MainCamera");
    auto* second = e.createEntity("second")->addComponent<Camera>();
    second->entity().setTag("MainCamera");

    EXPECT_EQ(Camera::main(e), first);
    first->setEnabled(false);
    EXPECT_EQ(Camera::main(e), second);
    asleep->entity().setActive(true);
    EXPECT_EQ(Camera::main(e), asleep);
    e.destroy(&asleep->entity());
    // The frame lets the destruction complete before the registry is asked again.
    e.runFrame(1.0f / 60);
    EXPECT_EQ(Camera::main(e), second) << "a destroyed camera leaves the registry";
}
