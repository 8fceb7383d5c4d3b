/*
 * Refits the camera's vertical size to the screen's current shape at start and on every update.
 */
#include "hud/camera_fit.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"

void CameraFit::fit() {
    auto* camera = getComponent<render::Camera>();
    if (!camera) {
        return;
    }
    const float aspect =
        static_cast<float>(engine().screenWidth()) / static_cast<float>(engine().screenHeight());
    // Half the width is half the height times aspect: at 0.75, 15 / 0.75 = 20 keeps it at 15.
    camera->orthographicSize =
        aspect >= 1 ? authoredSize : std::min(largestSize, authoredSize / aspect);
}
