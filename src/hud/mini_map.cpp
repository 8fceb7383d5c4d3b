/*
 * Gives the minimap's camera and its raw image one shared render target, so that what the camera
 * draws is what the image shows. start() creates the target and hands it to both; refreshTarget()
 * releases it, sets it on the image again and leaves the camera's entity inactive.
 */
#include "hud/mini_map.h"

#include "balance/balance.h"
#include "platform/render/camera.h"
#include "platform/render/render_target.h"
#include "platform/ui/raw_image.h"

void MiniMap::start() {
    renderTarget = std::make_shared<render::RenderTarget>(balance::hud.minimapPixels,
                                                          balance::hud.minimapPixels, 16);
    if (render::Camera* minimapCamera = camera.get()) {
        minimapCamera->targetTexture = renderTarget;
    }
    renderTarget->release();
    if (ui::RawImage* shown = image.get()) {
        shown->texture = renderTarget;
    }
}

void MiniMap::refreshTarget() {
    render::Camera* minimapCamera = camera.get();
    if (minimapCamera) {
        minimapCamera->entity().setActive(true);
    }
    // Before start() there is no target: nothing is released and the image gets a null texture.
    if (renderTarget) {
        renderTarget->release();
    }
    if (ui::RawImage* shown = image.get()) {
        shown->texture = renderTarget;
    }
    if (minimapCamera) {
        minimapCamera->entity().setActive(false);
    }
}
