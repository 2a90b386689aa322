// CLibLinkagetreefromcondensed: a tree of a host's condensed distance
// vector under any linkage method, with its status.
#include "lacuna.h"

#include "interface/distances_tree_driver.h"
#include "tree/linkage_tree.h"

extern "C" LACUNA_API int CLibLinkagetreefromcondensed(int item_count, const double* distances,
                                                       char method, int** children,
                                                       double* heights) {
    using namespace lacuna;
    return tree_of_host_distances(method, children, heights,
                                  [&](LinkageMethod linkage, Tree& tree) {
                                      return linkage_tree_from_condensed(item_count, distances,
                                                                         linkage, tree);
                                  });
}
