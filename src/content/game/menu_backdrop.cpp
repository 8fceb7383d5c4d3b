/*
 * Builds the arena, a camera that flies over it and a full-screen tint, and returns the canvas
 * root so that the caller can add its menu to it.
 */
#include "content/game/menu_backdrop.h"

#include "balance/balance.h"
#include "content/game/layers.h"
#include "content/game/scenes.h"
#include "content/game/ui_build.h"
#include "hud/camera_fit.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "scenes/arena_flyover.h"

namespace content_scenes {

engine::Entity* buildMenuBackdrop(engine::Engine& e) {
    buildArena(e);
    engine::Entity* cameraEntity = e.createEntity("Camera");
    cameraEntity->setTag("MainCamera");
    cameraEntity->setPosition({0, 0, -10});
    auto* camera = cameraEntity->addComponent<render::Camera>();
    camera->orthographicSize = 15;
    // Clears the minimap layer's bit and leaves the other layers as they were.
    camera->cullingMask &= ~(1u << static_cast<unsigned>(e.layerFromName(content_layers::minimap)));
    // Reads the size set above, so it must come after that assignment.
    cameraEntity->addComponent<CameraFit>()->authoredSize = camera->orthographicSize;
    auto* flyover = cameraEntity->addComponent<ArenaFlyover>();
    flyover->radius = balance::lobby::kFlyoverRadius;
    flyover->speed = balance::lobby::kFlyoverSpeed;

    engine::Entity* root = ui_build::canvas(e, "Canvas");
    auto* dark = e.createEntity("shade", root)->addComponent<ui::Image>();
    // Anchors at opposite corners with a zero sizeDelta stretch the tint over the whole canvas.
    dark->anchorMin = {0, 0};
    dark->anchorMax = {1, 1};
    dark->sizeDelta = {0, 0};
    dark->color = {0.03f, 0.04f, 0.07f, 0.35f};
    // Otherwise the tint could take the pointer.
    dark->raycastTarget = false;
    return root;
}

} // namespace content_scenes
