// Self-organising map: training of a grid_x x grid_y grid of cell vectors
// on the items, and assignment of every item to its closest cell.
// `cells` is a CellGrid's three-level array (cells[x][y] holds F values).
// Each routine returns false, having written nothing outside its own
// scratch, when that scratch memory cannot be had.
#pragma once

namespace lacuna {

// Training then assignment; does nothing (and succeeds) for fewer than two
// items.
bool som_cluster(int rows, int columns, double** data, int** mask,
                 const double* weights, int transpose, int grid_x, int grid_y,
                 double tau, int iterations, char metric, double*** cells,
                 int** cell_ids);

// Replaces every cell by a random vector of root mean square 1, then makes
// `iterations` steps with linearly shrinking learning rate and radius.
bool som_train(int rows, int columns, double** data, int** mask,
               const double* weights, int transpose, int grid_x, int grid_y,
               double tau, double*** cells, int iterations, char metric);

// cell_ids[i][0], cell_ids[i][1] = x, y of the cell closest to item i.
bool som_assign(int rows, int columns, double** data, int** mask,
                const double* weights, int transpose, int grid_x, int grid_y,
                double*** cells, char metric, int** cell_ids);

}  // namespace lacuna
