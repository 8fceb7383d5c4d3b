// Builds the workshop's placement grid once, at its start: 11 rows of 15 cells from the
// template "border" under `robot`, at whole local coordinates, x from -3 to 11 and y from 4
// down to -6.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class ScrCraftRobot : public engine::Component {
public:
    static constexpr int kRows = 11;
    static constexpr int kFirstColumn = -3, kLastColumn = 11;
    static constexpr int kTopRow = 4;

    engine::Ref<engine::Entity> robot; // the parent of the cells

    void start() override;
};
