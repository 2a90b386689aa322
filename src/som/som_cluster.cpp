#include "som/som.h"

namespace lacuna {

bool som_cluster(int rows, int columns, double** data, int** mask,
                 const double* weights, int transpose, int grid_x, int grid_y,
                 double tau, int iterations, char metric, double*** cells,
                 int** cell_ids) {
    const int item_count = transpose == 0 ? rows : columns;
    if (item_count < 2) return true;
    if (!som_train(rows, columns, data, mask, weights, transpose, grid_x,
                   grid_y, tau, cells, iterations, metric)) {
        return false;
    }
    return som_assign(rows, columns, data, mask, weights, transpose, grid_x,
                      grid_y, cells, metric, cell_ids);
}

}  // namespace lacuna
