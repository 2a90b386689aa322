/* Distance matrix and item weights. */
#include "glue_output.h"

/* Computes distances and item weights for R by handing the matrix to the library. Each entry point
   first gets its item and feature counts from glue_data_from_r, since these size the buffers the
   library then fills. A failing library status becomes an R error, so no partial result is
   returned. */
SEXP lacuna_c_distance_matrix(SEXP x, SEXP weights, SEXP metric,
                              SEXP transpose, SEXP adjust)
{
    GlueData in = glue_data_from_r(x, transpose, adjust);
    /* Weights go by feature, so the length needed follows transpose: a 5 x 3 matrix with its
       columns as items needs 5. */
    double *w = glue_doubles(weights, in.features);
    double **distances = glue_alloc_ragged(in.items);
    if (!CLibGetdistancematrix(in.m.rows, in.m.columns, in.m.data, in.m.mask, w,
                               glue_code(metric), in.flip, &in.row_adjust,
                               &in.column_adjust, distances))
        Rf_error("internal: no distance matrix for %d items", in.items);
    return glue_dist_from_ragged(distances, in.items);
}

/* Any metric code of the 1.2 exports, straight into a dist vector: R's
 * order of a dist object is the condensed order the library writes. */
SEXP lacuna_c_condensed_distances(SEXP x, SEXP weights, SEXP metric,
                                  SEXP transpose, SEXP adjust)
{
    GlueData in = glue_data_from_r(x, transpose, adjust);
    double *w = glue_doubles(weights, in.features);
    /* One entry per pair: 4 items give 4 * 3 / 2 = 6. The cast precedes the product, which would
       overflow an int from 46342 items. */
    R_xlen_t length = (R_xlen_t)in.items * (in.items - 1) / 2;
    SEXP out = PROTECT(Rf_allocVector(REALSXP, length));
    int status = CLibGetcondenseddistances(in.m.rows, in.m.columns, in.m.data, in.m.mask, w,
                                           glue_code(metric), in.flip, &in.row_adjust,
                                           &in.column_adjust, REAL(out));
    /* Rf_error does not return here; R itself unwinds the protection of out. */
    if (status == -1)
        Rf_error("lacuna ran out of memory for the distances of %d items; free memory "
                 "or use fewer items", in.items);
    if (status != 1)
        Rf_error("internal: no distances for %d items", in.items);
    UNPROTECT(1);
    return out;
}

SEXP lacuna_c_weights(SEXP x, SEXP weights, SEXP transpose, SEXP metric,
                      SEXP cutoff, SEXP exponent, SEXP adjust)
{
    GlueData in = glue_data_from_r(x, transpose, adjust);
    /* Carries feature weights in and item weights out. */
    double *buffer = glue_weights_with_room(weights, &in);
    if (!CLibCalculate_weights(in.m.rows, in.m.columns, in.m.data, in.m.mask,
                               buffer, in.flip, glue_code(metric),
                               Rf_asReal(cutoff), Rf_asReal(exponent),
                               &in.row_adjust, &in.column_adjust))
        Rf_error("lacuna ran out of memory computing item weights; free memory "
                 "or use fewer items");
    SEXP out = PROTECT(Rf_allocVector(REALSXP, in.items));
    /* With more features than items the buffer is longer than the result, so only its first
       in.items entries are copied. */
    for (int i = 0; i < in.items; i++) REAL(out)[i] = buffer[i];
    UNPROTECT(1);
    return out;
}
