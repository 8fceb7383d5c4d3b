// A palette button of the workshop (the template "BtnItem"): shows a part's picture and price;
// a press chooses that part, dressing the marker with its pictures and telling the touch
// placement what to create.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/ui/pointer_handler.h"

namespace ui {
class Image;
class Label;
} // namespace ui

class PaletteButton : public engine::Component, public ui::PointerHandler {
public:
    engine::Ref<ui::Image> image;
    engine::Ref<ui::Label> priceLabel;
    engine::Ref<engine::Entity> part; // the part template it offers

    void start() override;
    void onPointerDown(const ui::PointerEventData& e) override;
};
