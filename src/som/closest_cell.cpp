/*
 * Scans the cells for the smallest distance, reading a finished array when the sweep is available
 * and measuring cell by cell otherwise; both branches visit cells in the same order with the same
 * comparison.
 */
#include "som/closest_cell.h"

namespace lacuna {

void closest_cell(const CellGrid& grid, const CellDistance& distance, int item,
                  int& x, int& y) {
    const int grid_x = grid.grid_x();
    const int grid_y = grid.grid_y();
    int best_x = x;
    int best_y = y;
    if (const double* d = distance.to_every_cell(item)) {
        // All distances in one sweep, then the same scan over them.
        double best = d[best_x * grid_y + best_y];
        for (int c = 0; c < grid_x * grid_y; ++c) {
            // A comparison with NaN is false, so a NaN cell is never taken, but a NaN at the start
            // cell is never replaced either.
            if (d[c] < best) {
                best = d[c];
                // With grid_y = 3, c = 7 gives cell (2, 1).
                best_x = c / grid_y;
                best_y = c % grid_y;
            }
        }
    } else {
        double best = distance(item, best_x, best_y);
        for (int cx = 0; cx < grid_x; ++cx) {
            for (int cy = 0; cy < grid_y; ++cy) {
                const double d = distance(item, cx, cy);
                if (d < best) {
                    best = d;
                    best_x = cx;
                    best_y = cy;
                }
            }
        }
    }
    x = best_x;
    y = best_y;
}

}  // namespace lacuna
