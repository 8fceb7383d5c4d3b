/*
 * Clamps a target's size to at least 1 x 1 and numbers targets upwards from 1.
 */
#include "platform/render/render_target.h"

#include <algorithm>

namespace render {
namespace {
int gNextTargetId = 1;
} // namespace

RenderTarget::RenderTarget(int width, int height, int depthBits)
    : width_(std::max(1, width)), height_(std::max(1, height)), depthBits_(depthBits),
      id_(gNextTargetId++) {}

} // namespace render
