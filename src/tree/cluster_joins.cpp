#include "tree/cluster_joins.h"

#include <algorithm>

namespace lacuna {
namespace {

// The root of a union-find forest, halving the path on the way.
int find_root(int* parent, int x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

}  // namespace

Tree tree_of_joins(int item_count, ClusterJoin* joins, bool by_height) {
    const auto node_count = static_cast<std::size_t>(item_count) - 1;
    Tree tree = Tree::allocate(node_count);
    Scratch<int> parent = Scratch<int>::allocate_int(item_count);
    Scratch<int> number = Scratch<int>::allocate_int(item_count);
    Scratch<int> order = Scratch<int>::allocate(node_count);
    if (!tree || !parent || !number || !order) return Tree();
    for (std::size_t k = 0; k < node_count; ++k) order[k] = static_cast<int>(k);
    if (by_height) {
        // Sorted by each join's height raised to its parts' (rounding can
        // put a join a hair below one of its parts): a join never comes
        // before the joins that made its parts.  (key, position) pairs are
        // all different, so std::sort is stable here and takes no memory.
        Scratch<double> raised = Scratch<double>::allocate(node_count);
        Scratch<double> cluster_key = Scratch<double>::allocate_int(item_count);
        if (!raised || !cluster_key) return Tree();
        for (int i = 0; i < item_count; ++i) {
            parent[i] = i;
            cluster_key[i] = -__builtin_inf();
        }
        for (std::size_t k = 0; k < node_count; ++k) {
            const int kept = find_root(parent.get(), joins[k].kept);
            const int absorbed = find_root(parent.get(), joins[k].absorbed);
            double key = ordering_key(joins[k].height);
            if (cluster_key[kept] > key) key = cluster_key[kept];
            if (cluster_key[absorbed] > key) key = cluster_key[absorbed];
            raised[k] = key;
            parent[absorbed] = kept;
            cluster_key[kept] = key;
        }
        const double* keys = raised.get();
        std::sort(order.begin(), order.end(), [keys](int a, int b) {
            return keys[a] < keys[b] || (keys[a] == keys[b] && a < b);
        });
    }
    for (int i = 0; i < item_count; ++i) {
        parent[i] = i;
        number[i] = i;
    }
    for (std::size_t k = 0; k < node_count; ++k) {
        const ClusterJoin& join = joins[order[k]];
        const int kept = find_root(parent.get(), join.kept);
        const int absorbed = find_root(parent.get(), join.absorbed);
        tree[k] = TreeNode{number[kept], number[absorbed], join.height};
        parent[absorbed] = kept;
        number[kept] = -static_cast<int>(k + 1);
    }
    return tree;
}

}  // namespace lacuna
