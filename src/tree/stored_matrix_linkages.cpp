// Complete and average linkage on the stored matrix: the join loop of
// agglomeration.h with the Lance-Williams pass of each rule.
#include "runtime/scratch.h"
#include "tree/agglomeration.h"
#include "tree/lance_williams_pass.h"
#include "tree/linkage.h"
#include "tree/linkage_rule.h"

namespace lacuna {

// Each rule's linkage in its own file: instantiated side by side here, the
// join loops of the two rules lost the inlining and code layout they had
// apart (average linkage ran up to 15% slower).
template <LinkageRule Update>
Tree lance_williams_linkage(int item_count, DistanceMatrix& distances,
                            PairSearch search, PassThreads threads) {
    Scratch<int> sizes = Scratch<int>::allocate_int(item_count);
    if (!sizes) return Tree();
    for (int i = 0; i < item_count; ++i) sizes[i] = 1;
    LanceWilliamsPass<Update> rule(distances.rows(), sizes.get());
    return agglomerate(item_count, distances.rows(), rule, search, threads);
}

Tree maximum_linkage(int item_count, DistanceMatrix& distances,
                     PairSearch search, PassThreads threads) {
    return lance_williams_linkage<CompleteUpdate>(item_count, distances, search, threads);
}

}  // namespace lacuna
