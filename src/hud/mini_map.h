// The minimap: a second camera draws into a 256 x 256 render target shown in a raw image.
#pragma once

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace render {
class Camera;
class RenderTarget;
} // namespace render
namespace ui {
class RawImage;
}

class MiniMap : public engine::Component {
public:
    engine::Ref<ui::RawImage> image;
    std::shared_ptr<render::RenderTarget> renderTarget;
    engine::Ref<render::Camera> camera;

    void start() override;
    void refreshTarget();
};
