// Places its active child widgets in cells of a grid, in child order, left to right and top
// to bottom from its top-left corner (after `padding`). The children's own anchors, pivots and
// sizes are not used while they are in the grid. Sizes are reference pixels.
#pragma once

#include "platform/ui/widget.h"

namespace ui {

class GridLayout : public Widget {
public:
    engine::Vec2 cellSize{100, 100}, spacing{8, 8};
    engine::Vec2 padding; // left and top
    int columns = 0;      // 0: as many as fit in the width (at least one)

    // The cell of the index-th laid-out child.
    Rect cellRect(int index, const Placement& self) const;
    bool layoutChild(const Widget& child, const Placement& self, Rect& out) const override;
};

} // namespace ui
