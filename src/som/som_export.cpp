// The C export of the self-organising map.  The map is trained on the
// library's own copy of the host's cells, which is copied back only when
// training and assignment both had their scratch memory.
#include "frame/adjust.h"
#include "frame/export_guard.h"
#include "lacuna.h"
#include "som/cell_grid.h"
#include "som/som.h"

namespace lacuna {
namespace {

void self_organising_map(int rows, int columns, double** data, int** mask,
                         double* weights, int transpose, int grid_x,
                         int grid_y, double tau, int iterations, char metric,
                         double* cell_data, int** cell_ids,
                         AdjustOptions* row_adjust,
                         AdjustOptions* column_adjust) {
    adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
    // Without a cell (0, 0) or the host's cells there is nothing to start
    // from.
    if (grid_x < 1 || grid_y < 1 || cell_data == nullptr) return;

    const int feature_count = transpose == 0 ? columns : rows;
    CellGrid grid;
    if (!grid.allocate(grid_x, grid_y, feature_count)) return;
    grid.copy_from(cell_data);
    if (cell_ids == nullptr) return;

    if (!som_cluster(rows, columns, data, mask, weights, transpose, grid_x,
                     grid_y, tau, iterations, metric, grid.cells(), cell_ids)) {
        return;
    }
    grid.copy_to(cell_data);
}

}  // namespace
}  // namespace lacuna

extern "C" LACUNA_API void CLibSomcluster(int rows, int columns, double** data,
                                          int** mask, double* weights,
                                          int transpose, int grid_x,
                                          int grid_y, double tau,
                                          int iterations, char metric,
                                          double* cell_data, int** cell_ids,
                                          AdjustOptions* row_adjust,
                                          AdjustOptions* column_adjust) {
    lacuna::guarded_void(
        [&] {
            lacuna::self_organising_map(rows, columns, data, mask, weights,
                                        transpose, grid_x, grid_y, tau,
                                        iterations, metric, cell_data,
                                        cell_ids, row_adjust, column_adjust);
        },
        [] {});
}
