// Assignment of every item to its closest map cell.
#include "frame/scratch.h"
#include "som/cell_distance.h"
#include "som/som.h"

namespace lacuna {

bool som_assign(int rows, int columns, double** data, int** mask,
                const double* weights, int transpose, int grid_x, int grid_y,
                double*** cells, char metric, int** cell_ids) {
    const int item_count = transpose == 0 ? rows : columns;
    const int feature_count = transpose == 0 ? columns : rows;
    CellDistance distance(feature_count, grid_y, data, mask, weights,
                          transpose, metric, cells);
    if (!distance.ok()) return false;

    int best_x = 0;
    int best_y = 0;
    for (int i = 0; i < item_count; ++i) {
        // Items as rows start every search at cell (0, 0); items as columns
        // start at the previous item's cell, which keeps its place on a tie.
        if (transpose == 0) {
            best_x = 0;
            best_y = 0;
        }
        double best = distance(i, best_x, best_y);
        for (int x = 0; x < grid_x; ++x) {
            for (int y = 0; y < grid_y; ++y) {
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
    return true;
}

}  // namespace lacuna
