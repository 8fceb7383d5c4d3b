// A tiny scene for the desktop tests: one box that moves right at a fixed speed, drawn as a
// red square on blue by the frame builder below (standing in for the game's scene renderer).
#pragma once

#include "platform/engine/engine.h"
#include "platform/render/draw_list.h"

namespace desktop_test {

class Mover : public engine::Component {
public:
    static constexpr float kSpeed = 40; // pixels per second
    void update() override;
};

// Registers the scene "demo" and loads it.
void loadDemoScene(engine::Engine& engine);

// Screen pass cleared blue, the mover as a 20 x 20 red square centred at its x (y 40, down
// from the top), and its x as text.
void buildDemoFrame(engine::Engine& engine, render::DrawList& list,
                    const render::TextMeasurer& measurer);

} // namespace desktop_test
