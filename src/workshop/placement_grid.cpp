/*
 * Fills the workshop's grid with border cells, row by row from the top.
 */
#include "workshop/placement_grid.h"

#include "balance/balance.h"
#include "core/names.h"
#include "platform/engine/engine.h"

void PlacementGrid::start() {
    engine::Engine& e = engine();
    const balance::WorkshopDef& w = balance::workshop;
    for (int a = 0; a < w.gridRows; ++a) {
        for (int i = w.gridFirstColumn; i <= w.gridLastColumn; ++i) {
            // Row 0 lies at gridTopRow and later rows go down: with a top row of 5, a = 2 gives y
            // = 3. Both end columns are included.
            const engine::Vec3 at{static_cast<float>(i), static_cast<float>(w.gridTopRow - a), 0};
            if (engine::Entity* cell = e.instantiate(names::templates::border, at, {})) {
                cell->setParent(cellParent.get(), false);
            }
        }
    }
}
