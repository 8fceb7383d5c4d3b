// Builds the workshop's placement grid once, at its start: the balance's rows of cells from
// the template "border" under `cellParent`, at whole local coordinates.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

class PlacementGrid : public engine::Component {
public:
    engine::Ref<engine::Entity> cellParent; // the parent of the cells

    void start() override;
};
