/*
 * Runs the whole map analysis on a private copy of the host's cells. It copies the cells, takes
 * all scratch, then trains, assigns and copies back, in that order, so each early return leaves
 * cell_data and cell_ids untouched.
 */
#include "som/som.h"

#include "runtime/scratch.h"

namespace lacuna {

void self_organising_map(int rows, int columns, const double* const* data,
                         const int* const* mask, const double* weights,
                         int transpose, int grid_x, int grid_y, double tau,
                         int iterations, char metric, double* cell_data,
                         int** cell_ids) {
    // Without a cell (0, 0) or the host's cells there is nothing to start
    // from.
    if (grid_x < 1 || grid_y < 1 || cell_data == nullptr) return;

    const ItemView items(rows, columns, data, mask, transpose);
    // Declared before distance, which keeps a reference to it, so that it is destroyed later.
    CellGrid grid;
    if (!grid.allocate(grid_x, grid_y, items.feature_count())) return;
    grid.copy_from(cell_data);
    if (cell_ids == nullptr) return;
    if (items.item_count() < 2) return;

    // The whole workspace before the first random draw.
    const CellDistance distance(items, weights, metric, grid);
    const auto item_scale = Scratch<double>::zeroed_int(items.item_count());
    const auto order = Scratch<int>::allocate_int(items.item_count());
    const auto profile = Scratch<double>::allocate_int(items.feature_count());
    const auto profile_features = Scratch<int>::allocate_int(items.feature_count());
    if (!distance.ok() || !item_scale || !order || !profile || !profile_features) return;
    som_train(items, grid, distance, tau, iterations,
              TrainingScratch{item_scale.get(), order.get(), profile.get(),
                              profile_features.get()});
    som_assign(items, grid, distance, cell_ids);
    // Training may leave the newest values only in the distance's panels. som_assign starts with
    // cells_changed(), which brings them back into the grid, so this copy must come after it.
    grid.copy_to(cell_data);
}

}  // namespace lacuna
