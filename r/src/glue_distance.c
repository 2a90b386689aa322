/* Distance matrix and item weights. */
#include "glue_output.h"

SEXP lacuna_c_distance_matrix(SEXP x, SEXP weights, SEXP metric,
                              SEXP transpose, SEXP adjust)
{
    GlueMatrix m = glue_matrix_from_r(x);
    int flip = glue_int(transpose, "transpose");
    int items = glue_item_count(&m, flip);
    double *w = glue_doubles(weights, glue_feature_count(&m, flip));
    AdjustOptions row_adjust, column_adjust;
    glue_adjust_from_r(adjust, &row_adjust, &column_adjust);
    double **distances = glue_alloc_ragged(items);
    if (!CLibGetdistancematrix(m.rows, m.columns, m.data, m.mask, w,
                               glue_code(metric), flip, &row_adjust,
                               &column_adjust, distances))
        Rf_error("internal: no distance matrix for %d items", items);
    return glue_dist_from_ragged(distances, items);
}

SEXP lacuna_c_weights(SEXP x, SEXP weights, SEXP transpose, SEXP metric,
                      SEXP cutoff, SEXP exponent, SEXP adjust)
{
    GlueMatrix m = glue_matrix_from_r(x);
    int flip = glue_int(transpose, "transpose");
    int items = glue_item_count(&m, flip);
    int features = glue_feature_count(&m, flip);
    int room = items > features ? items : features;
    double *buffer = (double *)R_alloc(room > 0 ? room : 1, sizeof(double));
    for (int k = 0; k < room; k++) buffer[k] = k < features ? REAL(weights)[k] : 0.0;
    if (XLENGTH(weights) < features) Rf_error("internal: too few weights");
    AdjustOptions row_adjust, column_adjust;
    glue_adjust_from_r(adjust, &row_adjust, &column_adjust);
    if (!CLibCalculate_weights(m.rows, m.columns, m.data, m.mask, buffer, flip,
                               glue_code(metric), Rf_asReal(cutoff),
                               Rf_asReal(exponent), &row_adjust, &column_adjust))
        Rf_error("lacuna ran out of memory computing item weights; free memory "
                 "or use fewer items");
    SEXP out = PROTECT(Rf_allocVector(REALSXP, items));
    for (int i = 0; i < items; i++) REAL(out)[i] = buffer[i];
    UNPROTECT(1);
    return out;
}
