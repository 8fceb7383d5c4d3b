// A headless engine with a 1280 x 720 screen, a scale-1 overlay canvas and helpers that script
// one frame of pointer or keyboard input at a time.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/widget.h"

namespace ui_test {

class UiFixture : public ::testing::Test {
protected:
    UiFixture() : e(engine::EngineDef{.screenWidth = 1280, .screenHeight = 720}) {
        canvasEntity = e.createEntity("canvas");
        canvas = canvasEntity->addComponent<ui::Canvas>();
    }

    // A widget with its corner at (x, y) and the given size, in reference pixels.
    template <class W>
    W* place(const std::string& name, float x, float y, float w, float h,
             engine::Entity* parent = nullptr) {
        engine::Entity* en = e.createEntity(name, parent ? parent : canvasEntity);
        W* widget = en->addComponent<W>();
        widget->anchorMin = widget->anchorMax = widget->pivot = {0, 0};
        widget->anchoredPosition = {x, y};
        widget->sizeDelta = {w, h};
        return widget;
    }

    void frame() {
        e.runFrame(1.0f / 60);
        e.input().beginFrame();
    }
    void pointer(engine::PointerPhase phase, engine::Vec2 at, int id = 0) {
        e.input().addPointerEvent({id, phase, at});
    }
    // Down and Up at one point in one frame.
    void click(engine::Vec2 at, int id = 0) {
        pointer(engine::PointerPhase::Down, at, id);
        pointer(engine::PointerPhase::Up, at, id);
        frame();
    }
    void type(const std::string& utf8) {
        e.input().addTypedText(utf8);
        frame();
    }
    void key(engine::Key k) {
        e.input().pressKey(k);
        frame();
        e.input().releaseKey(k);
    }

    engine::Engine e;
    engine::Entity* canvasEntity;
    ui::Canvas* canvas;
};

} // namespace ui_test
