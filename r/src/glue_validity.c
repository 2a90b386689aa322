/* Silhouette widths from data or from a dist object. */
#include "glue_output.h"

/* Computes a silhouette width and a neighbor cluster for each item, from a data matrix or from a
   dist object. Both entry points copy the cluster numbers, let the library fill two arrays of one
   entry per item, check the status and then build the list here. */
static SEXP widths_result(const double *widths, const int *neighbors, int items)
{
    SEXP r_widths = PROTECT(Rf_allocVector(REALSXP, items));
    SEXP r_neighbors = PROTECT(Rf_allocVector(INTSXP, items));
    for (int i = 0; i < items; i++) {
        REAL(r_widths)[i] = widths[i];
        /* Shifts the library's 0-based cluster number to R's counting from 1: cluster 2 becomes 3,
           and a -1 would become 0. */
        INTEGER(r_neighbors)[i] = neighbors[i] + 1;
    }
    const char *names[] = {"widths", "neighbors", NULL};
    SEXP values[] = {r_widths, r_neighbors};
    SEXP out = glue_named_list(names, values);
    UNPROTECT(2);
    return out;
}

static void check_status(int status, int items)
{
    if (status == -1)
        Rf_error("lacuna ran out of memory for the silhouette of %d items; free "
                 "memory or use fewer items", items);
    if (status != 1) Rf_error("internal: the silhouette refused its input");
}

/* Unlike start_ids, this accepts no NULL: Rf_isInteger is false for it, as it is for a factor, so
   both end in the error. */
static int *cluster_ids(SEXP ids, int items)
{
    if (!Rf_isInteger(ids) || XLENGTH(ids) != items)
        Rf_error("internal: the silhouette needs one cluster number per item");
    int *out = (int *)R_alloc(items > 0 ? items : 1, sizeof(int));
    for (int i = 0; i < items; i++) out[i] = INTEGER(ids)[i];
    return out;
}

SEXP lacuna_c_silhouette(SEXP x, SEXP weights, SEXP metric, SEXP transpose,
                         SEXP ids, SEXP cluster_count)
{
    /* glue_data_from_r takes an adjustment vector, but this entry point offers none to R, so it
       passes eight zeros. */
    static const int no_adjust[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    /* Protected until the data is read, since an allocation in between could otherwise collect the
       vector. */
    SEXP adjust = PROTECT(Rf_allocVector(INTSXP, 8));
    for (int i = 0; i < 8; i++) INTEGER(adjust)[i] = no_adjust[i];
    GlueData in = glue_data_from_r(x, transpose, adjust);
    UNPROTECT(1);
    double *w = glue_doubles(weights, in.features);
    int *c_ids = cluster_ids(ids, in.items);
    double *widths = (double *)R_alloc(in.items, sizeof(double));
    int *neighbors = (int *)R_alloc(in.items, sizeof(int));
    int status = CLibSilhouette(in.m.rows, in.m.columns, in.m.data, in.m.mask, w,
                                glue_code(metric), in.flip,
                                glue_int(cluster_count, "k"), c_ids, widths,
                                neighbors);
    check_status(status, in.items);
    return widths_result(widths, neighbors, in.items);
}

/* Takes the distances as given, so no weights or metric are needed. The status has to be checked
   before the widths are copied, because both arrays start uninitialised. */
SEXP lacuna_c_silhouette_from_distances(SEXP d, SEXP item_count, SEXP ids,
                                        SEXP cluster_count)
{
    int items = glue_int(item_count, "item_count");
    double **distances = glue_ragged_from_dist(d, items);
    int *c_ids = cluster_ids(ids, items);
    double *widths = (double *)R_alloc(items, sizeof(double));
    int *neighbors = (int *)R_alloc(items, sizeof(int));
    int status = CLibSilhouettefromdistances(items, distances,
                                             glue_int(cluster_count, "k"), c_ids,
                                             widths, neighbors);
    check_status(status, items);
    return widths_result(widths, neighbors, items);
}
