/*
 * Copies what the library computed into new R objects, changing row pointers to R's column order
 * on the way. Each object is protected while it is built and released just before the return, so a
 * caller must protect it before allocating again.
 */
#include "glue_output.h"

SEXP glue_r_from_doubles(double **rows, int row_count, int column_count)
{
    SEXP out = PROTECT(Rf_allocMatrix(REALSXP, row_count, column_count));
    double *values = REAL(out);
    for (int i = 0; i < row_count; i++)
        for (int j = 0; j < column_count; j++)
            values[i + (R_xlen_t)j * row_count] = rows[i][j];
    UNPROTECT(1);
    return out;
}

SEXP glue_r_from_ints(int **rows, int row_count, int column_count)
{
    SEXP out = PROTECT(Rf_allocMatrix(INTSXP, row_count, column_count));
    int *values = INTEGER(out);
    for (int i = 0; i < row_count; i++)
        for (int j = 0; j < column_count; j++)
            values[i + (R_xlen_t)j * row_count] = rows[i][j];
    UNPROTECT(1);
    return out;
}

/* The inverse of glue_ragged_from_dist, walking the pairs in the same column order. Zero or one
   item gives an empty vector. */
SEXP glue_dist_from_ragged(double **distances, int item_count)
{
    R_xlen_t length = (R_xlen_t)item_count * (item_count - 1) / 2;
    SEXP out = PROTECT(Rf_allocVector(REALSXP, length));
    double *lower = REAL(out);
    R_xlen_t k = 0;
    for (int j = 0; j < item_count; j++)
        for (int i = j + 1; i < item_count; i++) lower[k++] = distances[i][j];
    UNPROTECT(1);
    return out;
}

/* The caller must keep every entry of `values` protected, because the allocations here can run the
   garbage collector before the values are stored in the list. `values` needs one entry for each
   name before the NULL. */
SEXP glue_named_list(const char **names, SEXP *values)
{
    int count = 0;
    while (names[count] != NULL) count++;
    SEXP out = PROTECT(Rf_allocVector(VECSXP, count));
    SEXP out_names = PROTECT(Rf_allocVector(STRSXP, count));
    for (int i = 0; i < count; i++) {
        SET_VECTOR_ELT(out, i, values[i]);
        SET_STRING_ELT(out_names, i, Rf_mkChar(names[i]));
    }
    Rf_setAttrib(out, R_NamesSymbol, out_names);
    UNPROTECT(2);
    return out;
}
