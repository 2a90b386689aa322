/* k-means/k-medians, k-medoids, centroids, medoids and group distances. */
#include "glue_output.h"

#include <float.h>

/* The start assignment (0-based cluster numbers) when there is one. */
static int *start_ids(SEXP start, int items)
{
    /* R releases this buffer when the .Call ends, also after Rf_error, so no function here frees
       it. Asking for at least one element keeps the pointer usable with zero items. */
    int *ids = (int *)R_alloc(items > 0 ? items : 1, sizeof(int));
    /* Without a start every item begins in cluster 0, so the array holds defined values whatever
       the library reads from it. */
    if (Rf_isNull(start)) {
        for (int i = 0; i < items; i++) ids[i] = 0;
        return ids;
    }
    /* Rf_error does not return, so the copy below can rely on exactly one integer per item. */
    if (!Rf_isInteger(start) || XLENGTH(start) != items)
        Rf_error("internal: the start needs one cluster number per item");
    /* A copy is needed because the clustering calls write their result into this array; working on
       the R vector itself would change the caller's object. */
    for (int i = 0; i < items; i++) ids[i] = INTEGER(start)[i];
    return ids;
}

/* Turns the `found` value of a clustering call into an R error: -1 is exhausted memory and 0 is
   refused input. Other values pass and reach R as `found`. It must run before the result is built,
   since the arrays are only meaningful after a run that succeeded. */
static void check_found(int found, const char *analysis, int items)
{
    if (found == -1)
        Rf_error("lacuna ran out of memory in %s of %d items; free memory or "
                 "use fewer items", analysis, items);
    if (found == 0) Rf_error("internal: %s refused its input", analysis);
}

/* Copies into a fresh R vector, because the R_alloc arrays the library filled are gone once the
   .Call returns. */
static SEXP ints_to_r(const int *values, int count)
{
    SEXP out = PROTECT(Rf_allocVector(INTSXP, count));
    for (int i = 0; i < count; i++) INTEGER(out)[i] = values[i];
    UNPROTECT(1);
    return out;
}

/* Builds the list shared by k-means and both k-medoids entry points. The ids stay 0-based;
   `numbers` may be NULL, which gives a NULL element in the list. */
static SEXP partition_result(const int *ids, const int *numbers, int items,
                             double error, int found)
{
    SEXP r_ids = PROTECT(ints_to_r(ids, items));
    /* R_NilValue is protected too, although it needs no protection, so that the count in
       UNPROTECT(4) holds in both cases. */
    SEXP r_numbers = PROTECT(numbers ? ints_to_r(numbers, items) : R_NilValue);
    SEXP r_error = PROTECT(Rf_ScalarReal(error));
    SEXP r_found = PROTECT(Rf_ScalarInteger(found));
    const char *names[] = {"ids", "numbers", "error", "found", NULL};
    SEXP values[] = {r_ids, r_numbers, r_error, r_found};
    /* The four values must still be protected here, since building the list allocates and may
       trigger R's garbage collector. */
    SEXP out = glue_named_list(names, values);
    UNPROTECT(4);
    return out;
}

/* Runs the library's k-means or k-medians, chosen by the `method` code. `ids` serves both ways: it
   enters as the start assignment and comes back as the resulting clusters, so start_ids has to
   fill it before the call. */
SEXP lacuna_c_kcluster(SEXP x, SEXP weights, SEXP cluster_count,
                       SEXP transpose, SEXP passes, SEXP method, SEXP metric,
                       SEXP start, SEXP adjust, SEXP state, SEXP init,
                       SEXP centres, SEXP single_moves)
{
    GlueData in = glue_data_from_r(x, transpose, adjust);
    double *w = glue_doubles(weights, in.features);
    int *ids = start_ids(start, in.items);
    double error = 0.0;
    int found = 0;
    /* When R passes NULL for the centres, the library gets NULL pointers for both their data and
       their mask. */
    GlueMatrix given = {0, 0, NULL, NULL};
    if (!Rf_isNull(centres)) given = glue_matrix_from_r(centres);
    /* Has to come before the library call: set afterwards, the state could only affect a later
       run. */
    glue_set_random_state(state);
    CLibKclusterstart(glue_int(cluster_count, "k"), in.m.rows, in.m.columns,
                      in.m.data, in.m.mask, w, in.flip,
                      glue_int(passes, "passes"), glue_code(method),
                      glue_code(metric), glue_code(init),
                      glue_int(single_moves, "single_moves"), given.data,
                      given.mask, ids, &in.row_adjust, &in.column_adjust,
                      &error, &found);
    check_found(found, "k-means", in.items);
    return partition_result(ids, NULL, in.items, error, found);
}

/* The nearest of the centres (in the library's shape for `transpose`) to
 * each item: list(ids = 0-based numbers, distances). */
SEXP lacuna_c_nearest_centroids(SEXP x, SEXP weights, SEXP transpose,
                                SEXP metric, SEXP centres, SEXP cluster_count)
{
    /* No adjustment is taken here, so the matrix is read directly and the item and feature counts
       are worked out from `flip`, instead of going through glue_data_from_r. */
    GlueMatrix m = glue_matrix_from_r(x);
    int flip = glue_int(transpose, "transpose");
    int items = glue_item_count(&m, flip);
    double *w = glue_doubles(weights, glue_feature_count(&m, flip));
    GlueMatrix given = glue_matrix_from_r(centres);
    int *ids = (int *)R_alloc(items > 0 ? items : 1, sizeof(int));
    double *distances = (double *)R_alloc(items > 0 ? items : 1, sizeof(double));
    int status = CLibNearestcentroids(m.rows, m.columns, m.data, m.mask, w, flip,
                                      glue_code(metric),
                                      glue_int(cluster_count, "k"), given.data,
                                      given.mask, ids, distances);
    /* The status is tested before anything is copied, because `ids` and `distances` start
       uninitialised and hold results only when it is 1. */
    if (status == -1)
        Rf_error("lacuna ran out of memory assigning %d items; free memory or "
                 "use fewer items", items);
    if (status != 1) Rf_error("internal: the assignment refused its input");
    SEXP r_ids = PROTECT(ints_to_r(ids, items));
    SEXP r_distances = PROTECT(Rf_allocVector(REALSXP, items));
    for (int i = 0; i < items; i++) REAL(r_distances)[i] = distances[i];
    const char *names[] = {"ids", "distances", NULL};
    SEXP values[] = {r_ids, r_distances};
    SEXP out = glue_named_list(names, values);
    UNPROTECT(2);
    return out;
}

/* Works like lacuna_c_kcluster, with `ids` as start and result, but also returns `numbers`, a
   second array with one integer per item that the library fills. */
SEXP lacuna_c_kmedoids(SEXP x, SEXP weights, SEXP cluster_count,
                       SEXP transpose, SEXP passes, SEXP metric, SEXP start,
                       SEXP adjust, SEXP state)
{
    GlueData in = glue_data_from_r(x, transpose, adjust);
    double *w = glue_doubles(weights, in.features);
    int *ids = start_ids(start, in.items);
    int *numbers = (int *)R_alloc(in.items, sizeof(int));
    double error = 0.0;
    int found = 0;
    glue_set_random_state(state);
    /* A zero return is mapped to -1, so that check_found reports it as exhausted memory, whatever
       `found` was set to. On a nonzero return `found` itself decides. */
    if (!CLibKmedoids(glue_int(cluster_count, "k"), in.m.rows, in.m.columns,
                      in.m.data, in.m.mask, w, in.flip,
                      glue_int(passes, "passes"), glue_code(metric), ids,
                      numbers, &in.row_adjust, &in.column_adjust, &error,
                      &found))
        found = -1;
    check_found(found, "k-medoids", in.items);
    return partition_result(ids, numbers, in.items, error, found);
}

/* The same k-medoids result from a dist object. The vector does not go to the library as it is: it
   is first laid out as a ragged triangle for `item_count` items. This library call is judged by
   `found` alone, with no return value. */
SEXP lacuna_c_kmedoids_from_distances(SEXP d, SEXP item_count,
                                      SEXP cluster_count, SEXP passes,
                                      SEXP start, SEXP state)
{
    int items = glue_int(item_count, "item_count");
    double **distances = glue_ragged_from_dist(d, items);
    int *ids = start_ids(start, items);
    int *numbers = (int *)R_alloc(items, sizeof(int));
    double error = 0.0;
    int found = 0;
    glue_set_random_state(state);
    CLibKmedoidsfromdistances(glue_int(cluster_count, "k"), items, distances,
                              glue_int(passes, "passes"), ids, numbers, &error,
                              &found);
    check_found(found, "k-medoids", items);
    return partition_result(ids, numbers, items, error, found);
}

/* PAM's outcome: 1 written, 0 refused, -1 out of memory. */
static void check_pam(int status, int items)
{
    if (status == -1)
        Rf_error("lacuna ran out of memory in k-medoids of %d items; free memory or "
                 "use fewer items", items);
    if (status != 1) Rf_error("internal: k-medoids refused its input");
}

/* Differs from partition_result in having two lengths: `medoids` has one entry per cluster and
   `ids` one per item. For 100 items in 3 clusters the lists hold 3 and 100 integers, copied as the
   library numbered them. */
static SEXP pam_result(const int *medoids, int k, const int *ids, int items,
                       double error, int found)
{
    SEXP r_medoids = PROTECT(ints_to_r(medoids, k));
    SEXP r_ids = PROTECT(ints_to_r(ids, items));
    SEXP r_error = PROTECT(Rf_ScalarReal(error));
    SEXP r_found = PROTECT(Rf_ScalarInteger(found));
    const char *names[] = {"medoids", "ids", "error", "found", NULL};
    SEXP values[] = {r_medoids, r_ids, r_error, r_found};
    SEXP out = glue_named_list(names, values);
    UNPROTECT(4);
    return out;
}

/* PAM on a data matrix. Unlike in lacuna_c_kmedoids, `start` is a one-character code and not an
   assignment, so `medoids` and `ids` are pure outputs and stay uninitialised until the library
   fills them. check_pam must therefore pass before pam_result reads them. */
SEXP lacuna_c_pam(SEXP x, SEXP weights, SEXP cluster_count, SEXP transpose,
                  SEXP metric, SEXP start, SEXP passes, SEXP adjust, SEXP state)
{
    GlueData in = glue_data_from_r(x, transpose, adjust);
    double *w = glue_doubles(weights, in.features);
    int k = glue_int(cluster_count, "k");
    int *medoids = (int *)R_alloc(k > 0 ? k : 1, sizeof(int));
    int *ids = (int *)R_alloc(in.items > 0 ? in.items : 1, sizeof(int));
    double error = 0.0;
    int found = 0;
    glue_set_random_state(state);
    int status = CLibPam(k, in.m.rows, in.m.columns, in.m.data, in.m.mask, w, in.flip,
                         glue_code(metric), glue_code(start), glue_int(passes, "passes"),
                         &in.row_adjust, &in.column_adjust, medoids, ids, &error,
                         &found);
    check_pam(status, in.items);
    return pam_result(medoids, k, ids, in.items, error, found);
}

/* PAM on a dist object. It needs no weights, metric or adjustment, as the distances are already
   computed; the checks and the result are those of lacuna_c_pam. */
SEXP lacuna_c_pam_from_distances(SEXP d, SEXP item_count, SEXP cluster_count,
                                 SEXP start, SEXP passes, SEXP state)
{
    int items = glue_int(item_count, "item_count");
    int k = glue_int(cluster_count, "k");
    double **distances = glue_ragged_from_dist(d, items);
    int *medoids = (int *)R_alloc(k > 0 ? k : 1, sizeof(int));
    int *ids = (int *)R_alloc(items > 0 ? items : 1, sizeof(int));
    double error = 0.0;
    int found = 0;
    glue_set_random_state(state);
    int status = CLibPamfromdistances(k, items, distances, glue_code(start),
                                      glue_int(passes, "passes"), medoids, ids, &error,
                                      &found);
    check_pam(status, items);
    return pam_result(medoids, k, ids, items, error, found);
}

/* Computes one centroid per cluster from given cluster numbers. start_ids checks and copies these,
   so a NULL `cluster_ids` puts all items into cluster 0. */
SEXP lacuna_c_centroids(SEXP x, SEXP cluster_count, SEXP cluster_ids,
                        SEXP transpose, SEXP method, SEXP adjust)
{
    GlueMatrix m = glue_matrix_from_r(x);
    int flip = glue_int(transpose, "transpose");
    int items = glue_item_count(&m, flip);
    int k = glue_int(cluster_count, "k");
    int *ids = start_ids(cluster_ids, items);
    /* The centroids keep the orientation of the data: clusters replace the items and features stay
       where they were. With a 100 x 5 matrix and k = 3 the result is 3 x 5, or 100 x 3 when
       flipped. */
    int shape_rows = flip ? m.rows : k;
    int shape_columns = flip ? k : m.columns;
    double **centroids = glue_alloc_doubles(shape_rows, shape_columns);
    int **centroid_mask = glue_alloc_ints(shape_rows, shape_columns);
    AdjustOptions row_adjust, column_adjust;
    glue_adjust_from_r(adjust, &row_adjust, &column_adjust);
    if (!CLibGetclustercentroids(k, m.rows, m.columns, m.data, m.mask, ids,
                                 centroids, centroid_mask, flip,
                                 glue_code(method), &row_adjust, &column_adjust))
        Rf_error("lacuna ran out of memory computing the centroids; free memory");
    /* A cluster without a present value for a feature has no centroid value
     * there: NA. */
    SEXP out = PROTECT(glue_r_from_doubles(centroids, shape_rows, shape_columns));
    /* R stores matrices by columns, so element (i, j) is at i + j * shape_rows: with 3 rows, (1,
       2) is at 1 + 2 * 3 = 7. The cast makes the product R_xlen_t, as an int could overflow for a
       large result. */
    for (int i = 0; i < shape_rows; i++)
        for (int j = 0; j < shape_columns; j++)
            if (!centroid_mask[i][j]) REAL(out)[i + (R_xlen_t)j * shape_rows] = NA_REAL;
    UNPROTECT(1);
    return out;
}

/* Finds a medoid and an error value for each of k clusters from a dist object and the cluster
   numbers, returned as two vectors of length k. */
SEXP lacuna_c_medoids(SEXP d, SEXP item_count, SEXP cluster_count,
                      SEXP cluster_ids)
{
    int items = glue_int(item_count, "item_count");
    int k = glue_int(cluster_count, "k");
    double **distances = glue_ragged_from_dist(d, items);
    int *ids = start_ids(cluster_ids, items);
    int *medoids = (int *)R_alloc(k, sizeof(int));
    double *errors = (double *)R_alloc(k, sizeof(double));
    /* Set beforehand, so that a cluster for which the library writes no medoid comes back as -1,
       which is no valid 0-based item number. */
    for (int c = 0; c < k; c++) medoids[c] = -1;
    CLibGetclustermedoids(k, items, distances, ids, medoids, errors);
    SEXP r_medoids = PROTECT(ints_to_r(medoids, k));
    SEXP r_errors = PROTECT(Rf_allocVector(REALSXP, k));
    for (int c = 0; c < k; c++) REAL(r_errors)[c] = errors[c];
    const char *names[] = {"medoids", "errors", NULL};
    SEXP values[] = {r_medoids, r_errors};
    SEXP out = glue_named_list(names, values);
    UNPROTECT(2);
    return out;
}

/* Returns one distance between two groups of items. The groups are integer vectors whose lengths
   are passed along, so they may differ in size; their numbers go to the library without any shift. */
SEXP lacuna_c_group_distance(SEXP x, SEXP weights, SEXP items1, SEXP items2,
                             SEXP metric, SEXP method, SEXP transpose,
                             SEXP adjust)
{
    GlueMatrix m = glue_matrix_from_r(x);
    int flip = glue_int(transpose, "transpose");
    double *w = glue_doubles(weights, glue_feature_count(&m, flip));
    /* INTEGER below is only valid on integer vectors, so doubles such as c(1, 2) have to be
       stopped here. */
    if (!Rf_isInteger(items1) || !Rf_isInteger(items2))
        Rf_error("internal: groups must be integer item numbers");
    AdjustOptions row_adjust, column_adjust;
    glue_adjust_from_r(adjust, &row_adjust, &column_adjust);
    double d = CLibClusterdistance(m.rows, m.columns, m.data, m.mask, w,
                                   (int)XLENGTH(items1), (int)XLENGTH(items2),
                                   INTEGER(items1), INTEGER(items2),
                                   glue_code(metric), glue_code(method), flip,
                                   &row_adjust, &column_adjust);
    /* -3.0 marks exhausted memory of the centroid methods; only negative
     * weights can make it a distance. */
    char code = glue_code(method);
    /* The negated test also counts a NaN weight as not nonnegative, since every comparison with
       NaN is false. In that case -3.0 is returned as a distance instead of raising the memory
       error. */
    int weights_nonnegative = 1;
    for (int k = 0; k < glue_feature_count(&m, flip); k++)
        if (!(w[k] >= 0.0)) weights_nonnegative = 0;
    if (d == -3.0 && (code == 'a' || code == 'm') && weights_nonnegative)
        Rf_error("lacuna ran out of memory computing the group centroids; free memory");
    return Rf_ScalarReal(d);
}
