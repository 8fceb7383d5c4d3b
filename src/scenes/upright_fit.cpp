/*
 * Switches the canvas between two scalings, using the authored values that start saves before its
 * first call to update overwrites them.
 */
#include "scenes/upright_fit.h"

#include "platform/engine/engine.h"
#include "platform/ui/widget.h"

void UprightFit::start() {
    if (const auto* canvas = getComponent<ui::Canvas>()) {
        authoredResolution_ = canvas->referenceResolution;
        authoredMatch_ = canvas->matchWidthOrHeight;
    }
    update();
}

void UprightFit::update() {
    auto* canvas = getComponent<ui::Canvas>();
    if (!canvas) {
        return;
    }
    // A 1080 by 1920 screen takes 600 reference pixels across, a scale of 1.8; a square screen
    // counts as wide and gets the authored values.
    if (engine().screenHeight() > engine().screenWidth()) {
        canvas->referenceResolution = {uprightWidth, authoredResolution_.y};
        canvas->matchWidthOrHeight = 0; // width only
    } else {
        canvas->referenceResolution = authoredResolution_;
        canvas->matchWidthOrHeight = authoredMatch_;
    }
}
