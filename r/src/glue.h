/* Shared helpers of the R glue: R vectors to the library's row-pointer
 * matrices and back.  Every buffer comes from R_alloc, so R releases it when
 * the .Call returns, also when an error unwinds the call. */
#ifndef LACUNA_R_GLUE_H
#define LACUNA_R_GLUE_H

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "lacuna.h"

/* A numeric R matrix copied into rows of doubles and a presence mask:
 * NA and NaN are missing (mask 0, value 0.0), everything else present. */
typedef struct {
    int rows;
    int columns;
    double **data;
    int **mask;
} GlueMatrix;

GlueMatrix glue_matrix_from_r(SEXP x);

/* A matrix of `rows` x `columns` doubles (or ints) for the library to fill. */
double **glue_alloc_doubles(int rows, int columns);
int **glue_alloc_ints(int rows, int columns);

/* The two adjustment records from an R integer vector of length 8
 * (row record then column record). */
void glue_adjust_from_r(SEXP adjust, AdjustOptions *row_adjust,
                        AdjustOptions *column_adjust);

/* The one-letter code of an R character scalar. */
char glue_code(SEXP code);

/* An empty ragged lower triangle of `item_count` items for the library to
 * fill: row i holds i doubles, row 0 none. */
double **glue_alloc_ragged(int item_count);

/* A copy of an R double vector of at least `length` entries. */
double *glue_doubles(SEXP x, int length);

/* A dist object (lower triangle by columns) as the library's ragged lower
 * triangle: distances[i] holds i doubles, distances[0] unused. */
double **glue_ragged_from_dist(SEXP d, int item_count);

/* Scalar readers that refuse NA. */
int glue_int(SEXP x, const char *what);

/* Makes the library's random stream start from the given state. */
void glue_set_random_state(SEXP state);

/* The item count of a matrix under `transpose`. */
int glue_item_count(const GlueMatrix *m, int transpose);
int glue_feature_count(const GlueMatrix *m, int transpose);

/* What every analysis of a data matrix reads first: the matrix, whether its
 * items are the columns, the item and feature counts under that, and the two
 * adjustment records. */
typedef struct {
    GlueMatrix m;
    int flip;
    int items;
    int features;
    AdjustOptions row_adjust;
    AdjustOptions column_adjust;
} GlueData;

GlueData glue_data_from_r(SEXP x, SEXP transpose, SEXP adjust);

/* The feature weights in a buffer of max(items, features) doubles, zeros
 * after the weights: the room the library needs when it computes item
 * weights in place. */
double *glue_weights_with_room(SEXP weights, const GlueData *data);

#endif
