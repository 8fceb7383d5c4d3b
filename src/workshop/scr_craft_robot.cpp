/*
 * Fills a grid with border cells under robot at the start, one unit apart, with row a at height
 * kTopRow - a, so rows run downwards.
 */
#include "workshop/scr_craft_robot.h"

#include "core/names.h"
#include "platform/engine/engine.h"

void ScrCraftRobot::start() {
    engine::Engine& e = engine();
    for (int a = 0; a < kRows; ++a) {
        for (int i = kFirstColumn; i <= kLastColumn; ++i) {
            const engine::Vec3 at{static_cast<float>(i), static_cast<float>(kTopRow - a), 0};
            if (engine::Entity* cell = e.instantiate(names::templates::border, at, {})) {
                cell->setParent(robot.get(), false);
            }
        }
    }
}
