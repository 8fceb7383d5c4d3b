/*
 * Works out a child's grid cell on demand from its place among its siblings, storing no layout.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/entity.h"

namespace ui {

Rect GridLayout::cellRect(int index, const Placement& self) const {
    const float s = self.scale;
    const float stepX = cellSize.x + spacing.x;
    const float stepY = cellSize.y + spacing.y;
    int perRow = columns;
    if (perRow <= 0) {
        // The extra spacing is there because n cells need only n - 1 gaps: 316 units with cells of
        // 100, spacing 8 and no padding give 324 / 108 = 3 columns.
        const float room = self.rect.width / s - padding.x + spacing.x;
        perRow = stepX > 0 ? std::max(1, static_cast<int>(std::floor(room / stepX))) : 1;
    }
    const int row = index / perRow;
    const int col = index % perRow;
    const float x = self.rect.x + (padding.x + static_cast<float>(col) * stepX) * s;
    const float top = self.rect.yMax() - (padding.y + static_cast<float>(row) * stepY) * s;
    return {x, top - cellSize.y * s, cellSize.x * s, cellSize.y * s};
}

bool GridLayout::layoutChild(const Widget& child, const Placement& self, Rect& out) const {
    const engine::Entity& childEntity = child.entity();
    if (childEntity.parent() != &entity() || !childEntity.activeSelf()) {
        return false;
    }
    int index = 0;
    for (const engine::Entity* sibling : entity().children()) {
        if (sibling == &childEntity) {
            out = cellRect(index, self);
            return true;
        }
        // Inactive siblings and those without a widget take no cell, so hiding one closes the gap.
        if (sibling->activeSelf() && sibling->getComponent<Widget>()) {
            ++index;
        }
    }
    return false;
}

} // namespace ui
