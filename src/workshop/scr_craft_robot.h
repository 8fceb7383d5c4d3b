// Builds the workshop's placement grid once, at its start: the balance's rows of cells from
// the template "border" under `robot`, at whole local coordinates.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class ScrCraftRobot : public engine::Component {
public:
    engine::Ref<engine::Entity> robot; // the parent of the cells

    void start() override;
};
