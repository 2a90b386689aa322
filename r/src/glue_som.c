/* Self-organising map. */
#include "glue_output.h"

SEXP lacuna_c_som(SEXP x, SEXP weights, SEXP transpose, SEXP grid_x,
                  SEXP grid_y, SEXP tau, SEXP iterations, SEXP metric,
                  SEXP adjust, SEXP state)
{
    GlueMatrix m = glue_matrix_from_r(x);
    int flip = glue_int(transpose, "transpose");
    int items = glue_item_count(&m, flip);
    int features = glue_feature_count(&m, flip);
    double *w = glue_doubles(weights, features);
    int gx = glue_int(grid_x, "grid_x"), gy = glue_int(grid_y, "grid_y");
    /* One value per grid cell and feature, multiplied as size_t so that the product is not formed
       in int. */
    size_t cell_values = (size_t)gx * (size_t)gy * (size_t)features;
    double *cells = (double *)R_alloc(cell_values > 0 ? cell_values : 1, sizeof(double));
    /* Each item gets a pair of integers, its x and y place on the grid. */
    int **cell_ids = glue_alloc_ints(items, 2);
    /* The map writes nothing when it cannot build its grid: markers left in
     * place tell that apart from a trained map. */
    for (int i = 0; i < items; i++) cell_ids[i][0] = cell_ids[i][1] = -1;
    AdjustOptions row_adjust, column_adjust;
    glue_adjust_from_r(adjust, &row_adjust, &column_adjust);
    /* The state is set just before training, so equal arguments and an equal state start from the
       same random numbers. */
    glue_set_random_state(state);
    CLibSomcluster(m.rows, m.columns, m.data, m.mask, w, flip, gx, gy,
                   Rf_asReal(tau), glue_int(iterations, "iterations"),
                   glue_code(metric), cells, cell_ids, &row_adjust,
                   &column_adjust);
    /* Looking at the first item is enough to see whether the markers were replaced. Without items
       there is no marker to look at, so the test is skipped. */
    if (items > 0 && cell_ids[0][0] < 0)
        Rf_error("lacuna ran out of memory training the map; free memory or "
                 "use a smaller grid");
    /* Codes: one row per cell (x slowest, then y), one column per feature. */
    SEXP codes = PROTECT(Rf_allocMatrix(REALSXP, gx * gy, features));
    /* The library keeps the features of one cell together, while R wants each feature as a column.
       On a 2 x 3 grid with 4 features, cell (1, 2) is number 1*3 + 2 = 5; its feature 1 is read
       from 5*4 + 1 = 21 and written to 5 + 1*6 = 11. */
    for (size_t cell = 0; cell < (size_t)gx * gy; cell++)
        for (int k = 0; k < features; k++)
            REAL(codes)[cell + (size_t)k * gx * gy] = cells[cell * features + k];
    SEXP ids = PROTECT(glue_r_from_ints(cell_ids, items, 2));
    const char *names[] = {"codes", "cells", NULL};
    SEXP values[] = {codes, ids};
    SEXP out = glue_named_list(names, values);
    UNPROTECT(2);
    return out;
}
