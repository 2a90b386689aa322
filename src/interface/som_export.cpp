// CLibSomcluster: the self-organising map of the adjusted data.
#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "lacuna.h"
#include "numeric/measure_codes.h"
#include "som/som.h"

// Adjusts the data, then trains the map on it, with results going to cell_data and cell_ids. The
// function returns nothing and has no status output, so a host gets no sign of whether the map was
// made.
extern "C" LACUNA_API void CLibSomcluster(int rows, int columns, double** data,
                                          int** mask, double* weights,
                                          int transpose, int grid_x,
                                          int grid_y, double tau,
                                          int iterations, char metric,
                                          double* cell_data, int** cell_ids,
                                          AdjustOptions* row_adjust,
                                          AdjustOptions* column_adjust) {
    // The fallback does nothing, so a run that ends there is not reported either.
    lacuna::guarded_void(
        [&] {
            lacuna::adjust_data(data, mask, rows, columns, row_adjust,
                                column_adjust);
            lacuna::self_organising_map(rows, columns, data, mask, weights,
                                        transpose, grid_x, grid_y, tau,
                                        iterations,
                                        lacuna::original_measure_code(metric),
                                        cell_data, cell_ids);
        },
        [] {});
}
