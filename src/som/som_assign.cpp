// Assignment of every item to its closest map cell.
#include "som/som.h"

namespace lacuna {

void som_assign(const ItemView& items, const CellGrid& grid,
                const CellDistance& distance, int** cell_ids) {
    int best_x = 0;
    int best_y = 0;
    for (int i = 0; i < items.item_count(); ++i) {
        // Items as rows start every search at cell (0, 0); items as columns
        // start at the previous item's cell, which keeps its place on a tie.
        if (items.items_are_rows()) {
            best_x = 0;
            best_y = 0;
        }
        double best = distance(i, best_x, best_y);
        for (int x = 0; x < grid.grid_x(); ++x) {
            for (int y = 0; y < grid.grid_y(); ++y) {
                const double d = distance(i, x, y);
                if (d < best) {
                    best = d;
                    best_x = x;
                    best_y = y;
                }
            }
        }
        cell_ids[i][0] = best_x;
        cell_ids[i][1] = best_y;
    }
}

}  // namespace lacuna
