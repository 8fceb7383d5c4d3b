#include "hud/mini_map.h"

#include "balance/balance.h"
#include "platform/render/camera.h"
#include "platform/render/render_target.h"
#include "platform/ui/raw_image.h"

void MiniMap::start() {
    rt = std::make_shared<render::RenderTarget>(balance::hud.minimapPixels,
                                                balance::hud.minimapPixels, 16);
    if (render::Camera* camera = cam.get()) {
        camera->targetTexture = rt;
    }
    rt->release();
    if (ui::RawImage* image = rawimage.get()) {
        image->texture = rt;
    }
}

void MiniMap::ReText() {
    render::Camera* camera = cam.get();
    if (camera) {
        camera->entity().setActive(true);
    }
    if (rt) {
        rt->release();
    }
    if (ui::RawImage* image = rawimage.get()) {
        image->texture = rt;
    }
    if (camera) {
        camera->entity().setActive(false);
    }
}
