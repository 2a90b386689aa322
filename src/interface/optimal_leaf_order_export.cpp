// CLibOptimalleaforder: a tree's children flipped into the leaf order of
// least total distance between neighbours.
#include "lacuna.h"

#include <cstddef>

#include "interface/export_guard.h"
#include "runtime/scratch.h"
#include "runtime/status.h"
#include "tree/optimal_leaf_order.h"

// Copies the children into a scratch tree, lets optimal_leaf_order work on that copy, and writes
// the pairs back only on success. After a failure the host still has its original tree.
extern "C" LACUNA_API int CLibOptimalleaforder(int item_count, double** distances,
                                               int** children) {
    using namespace lacuna;
    return guarded(-1, [&] {
        // Has to come before the subtraction: an item count of 0 would wrap node_count round to
        // the largest size_t.
        if (item_count < 2) return 0;
        const auto node_count = static_cast<std::size_t>(item_count) - 1;
        Tree tree = Tree::allocate(node_count);
        if (!tree) return -1;
        for (std::size_t k = 0; k < node_count; ++k) {
            // The host passes no heights, so each node gets 0.0.
            tree[k] = TreeNode{children[k][0], children[k][1], 0.0};
        }
        const Status status = optimal_leaf_order(item_count, distances, tree.get());
        if (status == Status::ok) {
            for (std::size_t k = 0; k < node_count; ++k) {
                children[k][0] = tree[k].left;
                children[k][1] = tree[k].right;
            }
        }
        return result_for(status, StatusResults<int>{1, 0, 0, -1});
    });
}
