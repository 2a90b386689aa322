// CLibLinkagetreefromdistances: a tree of a host's distance matrix (a
// ragged lower triangle) under any linkage method, with its status.
#include "lacuna.h"

#include "interface/distances_tree_driver.h"
#include "tree/linkage_tree.h"

extern "C" LACUNA_API int CLibLinkagetreefromdistances(int item_count, double** distances,
                                                       char method, int** children,
                                                       double* heights) {
    using namespace lacuna;
    return tree_of_host_distances(method, children, heights,
                                  [&](LinkageMethod linkage, Tree& tree) {
                                      return linkage_tree_from_distances(item_count, distances,
                                                                         linkage, tree);
                                  });
}
