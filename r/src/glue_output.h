/* Library results to R objects. */
#ifndef LACUNA_R_GLUE_OUTPUT_H
#define LACUNA_R_GLUE_OUTPUT_H

#include "glue.h"

/* An R matrix (by columns) from row pointers. */
SEXP glue_r_from_doubles(double **rows, int row_count, int column_count);
SEXP glue_r_from_ints(int **rows, int row_count, int column_count);

/* An R vector of a dist object (lower triangle by columns) from the ragged
 * lower triangle. */
SEXP glue_dist_from_ragged(double **distances, int item_count);

/* A named list of the given values (names NULL-terminated). */
SEXP glue_named_list(const char **names, SEXP *values);

#endif
