// Builds the draw list of one frame from the scene: what every camera sees and the UI. It reads
// both the render model and the UI, so it lives in a folder above the two.
//
// Passes, in order: one per active camera with a target texture (in depth order, ties by
// creation), then the screen. In the screen pass every active screen camera, in depth order,
// clips to its viewport, clears it with its background and draws; then the overlay canvases
// are drawn in sortOrder, and open drop-down lists last. Within a camera, world renderers
// (sprites, lines, particles) draw by order, ties in creation order, skipping those outside
// the camera's view or on a layer its culling mask leaves out; world-space canvases follow.
#pragma once

#include "platform/engine/engine.h"
#include "platform/render/draw_list.h"

namespace frame {

void buildDrawList(engine::Engine& e, render::DrawList& out, const render::TextMeasurer& measure);

} // namespace frame
