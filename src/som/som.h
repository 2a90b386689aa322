// Self-organising map (T. Kohonen, "Self-organized formation of
// topologically correct feature maps", Biological Cybernetics 43, 1982):
// training of a grid_x x grid_y grid of cell vectors on the items, and
// assignment of every item to its closest cell.
#pragma once

#include "numeric/item_view.h"
#include "som/cell_distance.h"
#include "som/cell_grid.h"

namespace lacuna {

// The whole analysis on the host's buffers: the map is trained on the
// library's own copy of the host's cells (cell_data, grid_x * grid_y * F
// doubles), which is copied back only when training and assignment both
// had their scratch memory; cell_ids gets (x, y) of each item's closest
// cell.  Nothing is written when grid_x < 1, grid_y < 1, cell_data or
// cell_ids is null, or memory ran out; with fewer than two items cell_data
// keeps its values and cell_ids is not written.
void self_organising_map(int rows, int columns, const double* const* data,
                         const int* const* mask, const double* weights,
                         int transpose, int grid_x, int grid_y, double tau,
                         int iterations, char metric, double* cell_data,
                         int** cell_ids);

// The training's scratch: item_count doubles and ints, feature_count
// doubles and ints.
struct TrainingScratch {
    double* item_scale;
    int* order;
    double* profile;        // the visited item's present values, scaled
    int* profile_features;  // their features
};

// Replaces every cell by a random vector of root mean square 1, then makes
// `iterations` steps with linearly shrinking learning rate and radius.
void som_train(ItemView items, const CellGrid& grid,
               const CellDistance& distance, double tau, int iterations,
               const TrainingScratch& scratch);

// cell_ids[i][0], cell_ids[i][1] = x, y of the cell closest to item i.
void som_assign(const ItemView& items, const CellGrid& grid,
                const CellDistance& distance, int** cell_ids);

}  // namespace lacuna
