/*
 * Sets up a camera and a canvas with a fixed title, and leaves the changing second line to a
 * NextMatch component.
 */
#include "content/game/between_matches.h"

#include "content/game/ui_build.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/label.h"
#include "scenes/next_match.h"

namespace content_scenes {

void buildBetweenMatches(engine::Engine& e) {
    engine::Entity* cam = e.createEntity("Camera");
    cam->setTag("MainCamera");
    cam->addComponent<render::Camera>();
    engine::Entity* root = ui_build::canvas(e, "Canvas");
    ui_build::label(e, root, "title", "MATCH OVER", {.offset = {0, 40}, .size = {800, 80}}, 56,
                    {1.0f, 0.86f, 0.35f, 1});
    auto* line =
        ui_build::label(e, root, "countdown", "", {.offset = {0, -30}, .size = {800, 40}}, 28);
    // NextMatch receives its label after addComponent has returned, so it can't rely on countdown
    // while it is being added.
    root->addComponent<NextMatch>()->countdown = line;
}

} // namespace content_scenes
