/*
 * Turns R arguments into the plain C structures the library takes, refusing those of the wrong
 * type or size with an R error. Matrices become row pointers into one contiguous block, and dist
 * vectors become ragged lower triangles. glue_data_from_r ties the pieces together: it copies the
 * matrix, reads the transpose flag, derives the item and feature counts from both, and then
 * unpacks the adjustment switches. Numeric data is copied into R_alloc memory, so the library can
 * write to it without changing the caller's R objects.
 */
#include "glue.h"

#include <math.h>
#include <string.h>

GlueMatrix glue_matrix_from_r(SEXP x)
{
    /* Integer matrices are refused too, because REAL below needs double storage. */
    if (!Rf_isReal(x) || !Rf_isMatrix(x))
        Rf_error("internal: expected a double matrix");
    GlueMatrix m;
    m.rows = Rf_nrows(x);
    m.columns = Rf_ncols(x);
    m.data = glue_alloc_doubles(m.rows, m.columns);
    m.mask = glue_alloc_ints(m.rows, m.columns);
    const double *values = REAL(x);
    /* R stores by columns; the library reads rows. */
    for (int i = 0; i < m.rows; i++) {
        for (int j = 0; j < m.columns; j++) {
            /* The cast makes the index arithmetic 64-bit on 64-bit platforms, since a large matrix
               can have more entries than an int can count. In a 3 x 2 matrix, entry (1, 1) is at 1
               + 1*3 = 4. */
            double v = values[i + (R_xlen_t)j * m.rows];
            /* ISNAN holds for both NA and NaN; infinities do not match it and stay present. */
            int present = !ISNAN(v);
            m.data[i][j] = present ? v : 0.0;
            m.mask[i][j] = present;
        }
    }
    return m;
}

/* Makes two allocations: the row pointers and one block for all values. Empty dimensions still get
   one slot, but then no row pointer is set. The values are not initialised, so the caller or the
   library must fill them before they are read. */
double **glue_alloc_doubles(int rows, int columns)
{
    double **matrix = (double **)R_alloc(rows > 0 ? rows : 1, sizeof(double *));
    double *block = (double *)R_alloc((size_t)(rows > 0 ? rows : 1) *
                                          (size_t)(columns > 0 ? columns : 1),
                                      sizeof(double));
    for (int i = 0; i < rows; i++) matrix[i] = block + (size_t)i * (size_t)columns;
    return matrix;
}

/* Same layout as glue_alloc_doubles, also uninitialised; callers that need a marker value write it
   themselves. */
int **glue_alloc_ints(int rows, int columns)
{
    int **matrix = (int **)R_alloc(rows > 0 ? rows : 1, sizeof(int *));
    int *block = (int *)R_alloc((size_t)(rows > 0 ? rows : 1) *
                                    (size_t)(columns > 0 ? columns : 1),
                                sizeof(int));
    for (int i = 0; i < rows; i++) matrix[i] = block + (size_t)i * (size_t)columns;
    return matrix;
}

void glue_adjust_from_r(SEXP adjust, AdjustOptions *row_adjust,
                        AdjustOptions *column_adjust)
{
    if (!Rf_isInteger(adjust) || XLENGTH(adjust) != 8)
        Rf_error("internal: expected 8 adjustment switches");
    /* The order is fixed: logarithm, mean, median, normalize for the rows in 0 to 3, then the same
       four for the columns in 4 to 7. The R side must build the vector in this order. */
    const int *s = INTEGER(adjust);
    row_adjust->log_transform = s[0];
    row_adjust->center_mean = s[1];
    row_adjust->center_median = s[2];
    row_adjust->normalize = s[3];
    column_adjust->log_transform = s[4];
    column_adjust->center_mean = s[5];
    column_adjust->center_median = s[6];
    column_adjust->normalize = s[7];
}

char glue_code(SEXP code)
{
    /* The length test comes first so that element 0 exists when it is read. strlen counts bytes,
       so a letter that takes several bytes in UTF-8 is refused as well. */
    if (!Rf_isString(code) || XLENGTH(code) != 1 ||
        STRING_ELT(code, 0) == NA_STRING || strlen(CHAR(STRING_ELT(code, 0))) != 1)
        Rf_error("internal: expected a one-letter code");
    return CHAR(STRING_ELT(code, 0))[0];
}

double *glue_doubles(SEXP x, int length)
{
    /* A longer vector is accepted and only its first `length` entries are used. */
    if (!Rf_isReal(x) || XLENGTH(x) < length)
        Rf_error("internal: expected %d doubles", length);
    double *copy = (double *)R_alloc(length > 0 ? length : 1, sizeof(double));
    if (length > 0) memcpy(copy, REAL(x), (size_t)length * sizeof(double));
    return copy;
}

double **glue_alloc_ragged(int item_count)
{
    /* Zero items are treated as one, so that rows[0] always exists. */
    size_t n = item_count > 0 ? (size_t)item_count : 1;
    double **rows = (double **)R_alloc(n, sizeof(double *));
    /* For 4 items this is 6 + 1 = 7 doubles, with rows 1, 2 and 3 starting at 0, 1 and 3. The
       extra one keeps the request above zero for a single item. */
    double *block = (double *)R_alloc(n * (n - 1) / 2 + 1, sizeof(double));
    rows[0] = NULL;
    /* Row i starts after rows 1 .. i-1, i(i-1)/2 entries. */
    for (size_t i = 1; i < n; i++) rows[i] = block + i * (i - 1) / 2;
    return rows;
}

double **glue_ragged_from_dist(SEXP d, int item_count)
{
    /* The length must match exactly, because the position of every pair depends on the item count.
       The cast comes before the multiplication so that the product is not formed in int. */
    R_xlen_t expected = (R_xlen_t)item_count * (item_count - 1) / 2;
    if (!Rf_isReal(d) || XLENGTH(d) != expected)
        Rf_error("internal: a dist of %d items needs %.0f distances",
                 item_count, (double)expected);
    const double *lower = REAL(d);
    double **rows = glue_alloc_ragged(item_count);
    /* Entry (i, j), j < i, stands at position j*n - j*(j+1)/2 + i - j - 1. */
    R_xlen_t k = 0;
    /* The loops visit the pairs in the order R stores them, so a running k replaces the formula.
       For 4 items that is (1,0), (2,0), (3,0), (2,1), (3,1), (3,2); the formula puts (3,1) at 4 -
       1 + 3 - 1 - 1 = 4, as the loop does. */
    for (int j = 0; j < item_count; j++)
        for (int i = j + 1; i < item_count; i++) rows[i][j] = lower[k++];
    return rows;
}

int glue_int(SEXP x, const char *what)
{
    /* Rf_asInteger converts other types and gives NA for an empty vector, so an empty argument is
       refused too. */
    int v = Rf_asInteger(x);
    if (v == NA_INTEGER) Rf_error("internal: %s is NA", what);
    return v;
}

void glue_set_random_state(SEXP state)
{
    if (!Rf_isInteger(state) || XLENGTH(state) != 2)
        Rf_error("internal: expected two state integers");
    CLibSetrandomstate(INTEGER(state)[0], INTEGER(state)[1]);
}

int glue_item_count(const GlueMatrix *m, int transpose)
{
    return transpose ? m->columns : m->rows;
}

int glue_feature_count(const GlueMatrix *m, int transpose)
{
    return transpose ? m->rows : m->columns;
}

/* The steps build on each other: both counts need the copied matrix and the flag. The returned
   struct is copied by value, but its row pointers still refer to R_alloc memory that lasts until
   the .Call ends. */
GlueData glue_data_from_r(SEXP x, SEXP transpose, SEXP adjust)
{
    GlueData data;
    data.m = glue_matrix_from_r(x);
    data.flip = glue_int(transpose, "transpose");
    data.items = glue_item_count(&data.m, data.flip);
    data.features = glue_feature_count(&data.m, data.flip);
    glue_adjust_from_r(adjust, &data.row_adjust, &data.column_adjust);
    return data;
}

double *glue_weights_with_room(SEXP weights, const GlueData *data)
{
    int features = data->features;
    if (XLENGTH(weights) < features) Rf_error("internal: too few weights");
    /* The features fill the front and zeros the rest: weights 2, 1 with 4 items give 2, 1, 0, 0. */
    int room = data->items > features ? data->items : features;
    double *buffer = (double *)R_alloc(room > 0 ? room : 1, sizeof(double));
    for (int k = 0; k < room; k++) buffer[k] = k < features ? REAL(weights)[k] : 0.0;
    return buffer;
}
