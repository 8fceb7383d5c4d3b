// Shows the picture of a render target (a camera's off-screen view) in its rectangle.
#pragma once

#include <memory>

#include "platform/render/color.h"
#include "platform/render/render_target.h"
#include "platform/ui/widget.h"

namespace ui {

class RawImage : public Widget {
public:
    std::shared_ptr<render::RenderTarget> texture; // null: draws nothing
    render::Color color;

    void draw(Painter& p) const override;
    bool isGraphic() const override { return true; }
};

} // namespace ui
