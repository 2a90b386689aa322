// Average linkage on the stored matrix (UPGMA): the join loop of
// agglomeration.h with the Lance-Williams pass of the size-weighted mean.
#include "runtime/scratch.h"
#include "tree/agglomeration.h"
#include "tree/lance_williams_pass.h"
#include "tree/linkage.h"
#include "tree/linkage_rule.h"

namespace lacuna {

Tree average_linkage(int item_count, DistanceMatrix& distances,
                     PairSearch search, PassThreads threads) {
    Scratch<int> sizes = Scratch<int>::allocate_int(item_count);
    if (!sizes) return Tree();
    for (int i = 0; i < item_count; ++i) sizes[i] = 1;
    LanceWilliamsPass<AverageUpdate> rule(distances.rows(), sizes.get());
    return agglomerate(item_count, distances.rows(), rule, search, threads);
}

}  // namespace lacuna
