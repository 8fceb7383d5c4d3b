/*
 * Gives the desktop tests a picture that depends only on elapsed game time. The component moves
 * its entity by speed times frame time, and the frame builder later reads that position to place
 * the square and its label. Without a loaded scene there is no box, and the frame is just the blue
 * background.
 */
#include "demo_scene.h"

#include <string>

namespace desktop_test {

void Mover::update() {
    engine::Vec3 p = entity().position();
    p.x += kSpeed * engine().time().deltaTime;
    entity().setPosition(p);
}

void loadDemoScene(engine::Engine& engine) {
    engine.registerScene("demo", [](engine::Engine& e) {
        engine::Entity* box = e.createEntity("box");
        box->setPosition({20, 0, 0});
        box->addComponent<Mover>();
    });
    engine.loadSceneNow("demo");
}

void buildDemoFrame(engine::Engine& engine, render::DrawList& list,
                    const render::TextMeasurer& measurer) {
    render::Pass pass{.target = 0,
                      .width = engine.screenWidth(),
                      .height = engine.screenHeight(),
                      .clear = {0, 0, 1, 1}};
    if (engine::Entity* box = engine.find("box")) {
        const float x = box->position().x;
        // x is the centre, so the left edge is 10 less: at the start, x = 20 covers 10 to 30.
        pass.add(render::RectCmd{.x = x - 10, .y = 30, .w = 20, .h = 20, .color = {1, 0, 0, 1}});
        const std::string label = std::to_string(static_cast<int>(x));
        pass.add(render::TextCmd{.utf8 = label,
                                 .x = 4,
                                 .y = 70,
                                 .w = measurer.width(label, 16, false),
                                 .h = 20,
                                 .size = 16});
    }
    list.passes.push_back(std::move(pass));
}

} // namespace desktop_test
