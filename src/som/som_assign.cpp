// Assignment of every item to its closest map cell.
#include "som/som.h"

#include "som/closest_cell.h"

namespace lacuna {

void som_assign(const ItemView& items, const CellGrid& grid,
                const CellDistance& distance, int** cell_ids) {
    distance.cells_changed();  // whatever happened to the cells before
    int best_x = 0;
    int best_y = 0;
    for (int i = 0; i < items.item_count(); ++i) {
        // Items as rows start every search at cell (0, 0); items as columns
        // start at the previous item's cell, which keeps its place on a tie.
        if (items.items_are_rows()) {
            best_x = 0;
            best_y = 0;
        }
        closest_cell(grid, distance, i, best_x, best_y);
        cell_ids[i][0] = best_x;
        cell_ids[i][1] = best_y;
    }
}

}  // namespace lacuna
