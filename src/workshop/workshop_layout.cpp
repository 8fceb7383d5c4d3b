/*
 * Writes the arrangement for the current screen shape over the listed widgets and the camera at
 * each call, keeping no record of the last shape, so a rotated screen needs no event.
 */
#include "workshop/workshop_layout.h"

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/widget.h"

bool WorkshopLayout::tall() const {
    return engine().screenHeight() > engine().screenWidth();
}

void WorkshopLayout::apply() {
    const bool upright = tall();
    for (const Item& item : items) {
        ui::Widget* w = item.widget.get();
        if (!w) {
            continue;
        }
        const Spot& s = upright ? item.tall : item.wide;
        w->anchorMin = w->anchorMax = s.anchor;
        w->pivot = s.pivot;
        w->anchoredPosition = s.offset;
        w->sizeDelta = s.size;
    }
    if (render::Camera* cam = camera.get()) {
        const View& v = upright ? tallView : wideView;
        engine::Entity& holder = cam->entity();
        const float z = holder.position().z;
        holder.setPosition({v.position.x, v.position.y, z});
        const float wide = static_cast<float>(engine().screenWidth()) * cam->viewport.width;
        const float high = static_cast<float>(engine().screenHeight()) * cam->viewport.height;
        // The orthographic size is half the height, so halfWidth is divided by the aspect: 5 on a
        // full 720 by 1280 viewport gives 5 * 1280 / 720, about 8.9.
        cam->orthographicSize = v.halfWidth > 0 && wide > 0 ? v.halfWidth * high / wide : v.size;
    }
}
