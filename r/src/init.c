/* Registration of the .Call entry points. */
#include <R_ext/Rdynload.h>

#include "glue.h"

/* Declares the C functions that R calls and registers them with their argument counts when the
   package is loaded. The prototypes supply the addresses for the table, and the load hook passes
   that table to R. A function's parameter list, its prototype and its count in the table have to
   change together. */
SEXP lacuna_c_distance_matrix(SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_condensed_distances(SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_weights(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_tree(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_tree_from_distances(SEXP, SEXP, SEXP);
SEXP lacuna_c_linkage_from_distances(SEXP, SEXP, SEXP);
SEXP lacuna_c_optimal_leaf_order(SEXP, SEXP, SEXP);
SEXP lacuna_c_node_table(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_kcluster(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP,
                       SEXP, SEXP);
SEXP lacuna_c_nearest_centroids(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_kmedoids(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_kmedoids_from_distances(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_pam(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_pam_from_distances(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_centroids(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_medoids(SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_group_distance(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_som(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_pca(SEXP);
SEXP lacuna_c_iterative_pca(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_version(void);
SEXP lacuna_c_get_random_state(void);
SEXP lacuna_c_set_random_state(SEXP);
SEXP lacuna_c_get_threads(void);
SEXP lacuna_c_set_threads(SEXP);
SEXP lacuna_c_silhouette(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP lacuna_c_silhouette_from_distances(SEXP, SEXP, SEXP, SEXP);

/* Makes the registered name from the function's own identifier, so the string and the address
   cannot drift apart. */
#define ENTRY(name, args) {#name, (DL_FUNC)&name, args}

/* R compares the count with the number of arguments of each .Call and raises an error if they
   differ. The cast to DL_FUNC hides the real signature from the compiler, so a wrong count here is
   not noticed at build time. The row of NULLs ends the table; R reads on until it finds it. */
static const R_CallMethodDef call_methods[] = {
    ENTRY(lacuna_c_distance_matrix, 5),
    ENTRY(lacuna_c_condensed_distances, 5),
    ENTRY(lacuna_c_weights, 7),
    ENTRY(lacuna_c_tree, 6),
    ENTRY(lacuna_c_tree_from_distances, 3),
    ENTRY(lacuna_c_linkage_from_distances, 3),
    ENTRY(lacuna_c_optimal_leaf_order, 3),
    ENTRY(lacuna_c_node_table, 9),
    ENTRY(lacuna_c_kcluster, 13),
    ENTRY(lacuna_c_nearest_centroids, 6),
    ENTRY(lacuna_c_kmedoids, 9),
    ENTRY(lacuna_c_kmedoids_from_distances, 6),
    ENTRY(lacuna_c_pam, 9),
    ENTRY(lacuna_c_pam_from_distances, 6),
    ENTRY(lacuna_c_centroids, 6),
    ENTRY(lacuna_c_medoids, 4),
    ENTRY(lacuna_c_group_distance, 8),
    ENTRY(lacuna_c_som, 10),
    ENTRY(lacuna_c_pca, 1),
    ENTRY(lacuna_c_iterative_pca, 6),
    ENTRY(lacuna_c_version, 0),
    ENTRY(lacuna_c_get_random_state, 0),
    ENTRY(lacuna_c_set_random_state, 1),
    ENTRY(lacuna_c_get_threads, 0),
    ENTRY(lacuna_c_set_threads, 1),
    ENTRY(lacuna_c_silhouette, 6),
    ENTRY(lacuna_c_silhouette_from_distances, 4),
    {NULL, NULL, 0}};

/* R finds this hook by its name, R_init_ followed by the library's name, and runs it on loading;
   renamed, it would not be called and nothing would be registered. */
void R_init_lacuna(DllInfo *dll)
{
    R_registerRoutines(dll, NULL, call_methods, NULL, NULL);
    /* Limits lookup to the registered table, so a function left out of it cannot be found by name. */
    R_useDynamicSymbols(dll, FALSE);
    /* Makes .Call require the registered symbol objects; a name given as a character string is
       refused. */
    R_forceSymbols(dll, TRUE);
}
