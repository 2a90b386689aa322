/* Hierarchical trees: as built (from data or from a distance matrix) and as
 * the node table with similarities. */
#include "glue_output.h"

/* Turns the trees the library builds into R lists. The entry points read data or a dist object,
   allocate tables for the items - 1 nodes of a tree, call the library and stop with an R error on
   failure. Trees given as child pairs with heights pass through this function, which copies
   `nodes` rows and heights; the node table and the leaf ordering build their own results. */
static SEXP tree_result(int **children, double *distances, int nodes)
{
    SEXP links = PROTECT(glue_r_from_ints(children, nodes, 2));
    SEXP heights = PROTECT(Rf_allocVector(REALSXP, nodes));
    for (int k = 0; k < nodes; k++) REAL(heights)[k] = distances[k];
    const char *names[] = {"children", "distances", NULL};
    SEXP values[] = {links, heights};
    SEXP out = glue_named_list(names, values);
    UNPROTECT(2);
    return out;
}

SEXP lacuna_c_tree(SEXP x, SEXP weights, SEXP metric, SEXP method,
                   SEXP transpose, SEXP adjust)
{
    GlueData in = glue_data_from_r(x, transpose, adjust);
    double *w = glue_doubles(weights, in.features);
    /* Each merge joins two clusters into one, so N items need N - 1 nodes: 5 items give a 4 x 2
       table. */
    int **children = glue_alloc_ints(in.items - 1, 2);
    double *distances = (double *)R_alloc(in.items, sizeof(double));
    if (!CLibHierarchicalTree(in.m.rows, in.m.columns, in.m.data, in.m.mask, w,
                              glue_code(metric), glue_code(method), in.flip,
                              &in.row_adjust, &in.column_adjust, children,
                              distances))
        Rf_error("lacuna ran out of memory building the tree of %d items; "
                 "free memory or use fewer items", in.items);
    /* The heights array has room for one value per item, but only the first items - 1 are copied
       to R. */
    return tree_result(children, distances, in.items - 1);
}

/* Builds the same kind of result as lacuna_c_tree, from distances that are already computed;
   metric, weights and adjustment therefore play no part. */
SEXP lacuna_c_tree_from_distances(SEXP d, SEXP item_count, SEXP method)
{
    int items = glue_int(item_count, "item_count");
    double **distances = glue_ragged_from_dist(d, items);
    int **children = glue_alloc_ints(items - 1, 2);
    double *heights = (double *)R_alloc(items, sizeof(double));
    if (!CLibTreefromdistances(items, distances, glue_code(method), children, heights))
        Rf_error("lacuna ran out of memory building the tree of %d items; "
                 "free memory or use fewer items", items);
    return tree_result(children, heights, items - 1);
}

/* Builds a tree as a three-column integer table with one similarity per node. The weights buffer
   is handed to the library and returned afterwards, so R sees the values as they stand after the
   call. */
SEXP lacuna_c_node_table(SEXP x, SEXP weights, SEXP metric, SEXP method,
                         SEXP transpose, SEXP adjust, SEXP calc_weights,
                         SEXP cutoff, SEXP exponent)
{
    GlueData in = glue_data_from_r(x, transpose, adjust);
    int items = in.items;
    /* The buffer must hold one weight per feature or one per item, whichever is more: 10 items
       with 4 features need 10 places, 3 items with 8 features need 8. */
    int room = items > in.features ? items : in.features;
    double *buffer = glue_weights_with_room(weights, &in);
    int **links = glue_alloc_ints(items - 1, 3);
    double *similarity = (double *)R_alloc(items, sizeof(double));
    /* The tables are filled only when a tree was built; a row still holding
     * the marker afterwards means it was not. */
    links[0][0] = 0;
    int status = CLibHierarchicalCluster(
        in.m.rows, in.m.columns, in.m.data, in.m.mask, buffer, glue_code(metric),
        glue_code(method), in.flip, &in.row_adjust, &in.column_adjust,
        glue_int(calc_weights, "calc_weights"), Rf_asReal(cutoff),
        Rf_asReal(exponent), links, similarity);
    /* Tested before the marker, so that a failure in the weights gets its own message and is not
       reported as a failed tree. */
    if (status == -1)
        Rf_error("lacuna ran out of memory computing the item weights of the "
                 "tree; free memory or use fewer items");
    /* A built table has 1 in its first cell, so the 0 written before the call can only remain when
       no tree was stored. */
    if (links[0][0] != 1)
        Rf_error("lacuna ran out of memory building the tree of %d items; "
                 "free memory or use fewer items", items);
    SEXP table = PROTECT(glue_r_from_ints(links, items - 1, 3));
    SEXP sim = PROTECT(Rf_allocVector(REALSXP, items - 1));
    for (int k = 0; k < items - 1; k++) REAL(sim)[k] = similarity[k];
    SEXP used = PROTECT(Rf_allocVector(REALSXP, room));
    /* Copies the whole buffer, so its length is the larger of the two counts and not always the
       number of features. */
    for (int k = 0; k < room; k++) REAL(used)[k] = buffer[k];
    const char *names[] = {"links", "similarity", "weights", NULL};
    SEXP values[] = {table, sim, used};
    SEXP out = glue_named_list(names, values);
    UNPROTECT(3);
    return out;
}

/* The 1.2 linkages of a distance matrix: every method code of
 * CLibLinkagetreefromdistances. */
SEXP lacuna_c_linkage_from_distances(SEXP d, SEXP item_count, SEXP method)
{
    int items = glue_int(item_count, "item_count");
    double **distances = glue_ragged_from_dist(d, items);
    int **children = glue_alloc_ints(items - 1, 2);
    double *heights = (double *)R_alloc(items, sizeof(double));
    int status = CLibLinkagetreefromdistances(items, distances, glue_code(method),
                                              children, heights);
    /* Zero is a refused method code and has to be split off first, or the next test would report
       it as exhausted memory. */
    if (status == 0) Rf_error("lacuna refused the linkage method code");
    if (status != 1)
        Rf_error("lacuna ran out of memory building the tree of %d items; "
                 "free memory or use fewer items", items);
    return tree_result(children, heights, items - 1);
}

/* The children of a tree (items 0 .. N-1, node k as -(k+1)) flipped into
 * the optimal leaf order of the distances. */
SEXP lacuna_c_optimal_leaf_order(SEXP d, SEXP item_count, SEXP children_in)
{
    int items = glue_int(item_count, "item_count");
    double **distances = glue_ragged_from_dist(d, items);
    int **children = glue_alloc_ints(items - 1, 2);
    const int *given = INTEGER(children_in);
    /* The R matrix is stored by columns: the first items - 1 integers are the left children and
       the next items - 1 the right ones. With 4 items, node 1 gets given[1] and given[1 + 3] =
       given[4]. The copy also keeps the caller's matrix unchanged, as the library flips children
       in place. */
    for (int k = 0; k < items - 1; k++) {
        children[k][0] = given[k];
        children[k][1] = given[k + items - 1];
    }
    int status = CLibOptimalleaforder(items, distances, children);
    if (status == 0) Rf_error("the merge table does not form a tree of %d items", items);
    if (status != 1)
        Rf_error("lacuna ran out of memory ordering the leaves of %d items; "
                 "free memory or use fewer items", items);
    /* Only the children are returned; flipping changes the order of a pair and not its height, so
       the caller's heights still apply. */
    return glue_r_from_ints(children, items - 1, 2);
}
