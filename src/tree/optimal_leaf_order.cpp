#include "tree/optimal_leaf_order.h"

#include <cstddef>

#include "runtime/scratch.h"

namespace lacuna {
namespace {

double between(const double* const* distances, int a, int b) {
    return a > b ? distances[a][b] : distances[b][a];
}

// Leaves of each child of each node as ranges of one leaf array in the
// tree's order: child c (an item or a node) covers [first[c], first[c] +
// size[c]).
struct LeafRanges {
    Scratch<int> leaves;       // item_count items in order
    Scratch<int> node_first;   // per node
    Scratch<int> node_size;
    Scratch<int> leaf_slot;    // position of each item in `leaves`

    int first(int child) const { return child >= 0 ? leaf_slot[child] : node_first[node_index(child)]; }
    int size(int child) const { return child >= 0 ? 1 : node_size[node_index(child)]; }
};

}  // namespace

Status check_tree(int item_count, const TreeNode* nodes) {
    if (item_count < 2) return Status::bad_input;
    const int node_count = item_count - 1;
    Scratch<unsigned char> seen = Scratch<unsigned char>::zeroed_int(item_count + node_count);
    if (!seen) return Status::out_of_memory;
    for (int k = 0; k < node_count; ++k) {
        for (const int child : {nodes[k].left, nodes[k].right}) {
            if (child >= item_count || child < -k) return Status::bad_input;
            const int index = child >= 0 ? child : item_count + node_index(child);
            if (seen[index]) return Status::bad_input;
            seen[index] = 1;
        }
    }
    return Status::ok;
}

Status optimal_leaf_order(int item_count, const double* const* distances, TreeNode* nodes) {
    const Status valid = check_tree(item_count, nodes);
    if (valid != Status::ok) return valid;
    const int node_count = item_count - 1;
    const auto n = static_cast<std::size_t>(item_count);
    LeafRanges ranges{Scratch<int>::allocate(n), Scratch<int>::allocate(n - 1),
                      Scratch<int>::allocate(n - 1), Scratch<int>::allocate(n)};
    Scratch<double> cost = Scratch<double>::allocate(n * n);  // M, row u column w
    Scratch<double> through = Scratch<double>::allocate(n);
    Scratch<int> stack = Scratch<int>::allocate(3 * n);
    Scratch<unsigned char> flip = Scratch<unsigned char>::zeroed(n - 1);
    if (!ranges.leaves || !ranges.node_first || !ranges.node_size || !ranges.leaf_slot ||
        !cost || !through || !stack || !flip) {
        return Status::out_of_memory;
    }
    // Sizes bottom-up, first leaves top-down (a node's children are earlier).
    for (int k = 0; k < node_count; ++k) {
        ranges.node_size[k] = ranges.size(nodes[k].left) + ranges.size(nodes[k].right);
    }
    ranges.node_first[node_count - 1] = 0;
    for (int k = node_count - 1; k >= 0; --k) {
        const int first = ranges.node_first[k];
        const int left = nodes[k].left;
        const int right = nodes[k].right;
        const int right_first = first + ranges.size(left);
        if (left >= 0) {
            ranges.leaves[first] = left;
            ranges.leaf_slot[left] = first;
        } else {
            ranges.node_first[node_index(left)] = first;
        }
        if (right >= 0) {
            ranges.leaves[right_first] = right;
            ranges.leaf_slot[right] = right_first;
        } else {
            ranges.node_first[node_index(right)] = right_first;
        }
    }
    const int* leaves = ranges.leaves.get();
    double* m = cost.get();
    const auto at = [&](int u, int w) -> double& {
        return m[static_cast<std::size_t>(u) * n + static_cast<std::size_t>(w)];
    };
    // The leaves of `child` on the other side of leaf u (u under child):
    // u itself for an item.
    const auto far_side = [&](int child, int u, int& first, int& size) {
        if (child >= 0) {
            first = ranges.leaf_slot[u];
            size = 1;
            return;
        }
        const TreeNode& node = nodes[node_index(child)];
        const int slot = ranges.leaf_slot[u];
        const int left_first = ranges.first(node.left);
        const bool in_left = slot < left_first + ranges.size(node.left);
        const int other = in_left ? node.right : node.left;
        first = ranges.first(other);
        size = ranges.size(other);
    };
    for (std::size_t i = 0; i < n; ++i) at(static_cast<int>(i), static_cast<int>(i)) = 0.0;
    for (int k = 0; k < node_count; ++k) {
        const int l = nodes[k].left;
        const int r = nodes[k].right;
        const int l_first = ranges.first(l), l_size = ranges.size(l);
        const int r_first = ranges.first(r), r_size = ranges.size(r);
        for (int a = l_first; a < l_first + l_size; ++a) {
            const int u = leaves[a];
            int mf, ms;
            far_side(l, u, mf, ms);
            // through[k] = min over m on u's far side of M(u, m) + D(m, k).
            for (int b = r_first; b < r_first + r_size; ++b) {
                const int kk = leaves[b];
                double best = 0.0;
                for (int c = mf; c < mf + ms; ++c) {
                    const int mm = leaves[c];
                    const double value = at(u, mm) + between(distances, mm, kk);
                    if (c == mf || value < best) best = value;
                }
                through[b] = best;
            }
            for (int b = r_first; b < r_first + r_size; ++b) {
                const int w = leaves[b];
                int kf, ks;
                far_side(r, w, kf, ks);
                double best = 0.0;
                for (int c = kf; c < kf + ks; ++c) {
                    const double value = through[c] + at(leaves[c], w);
                    if (c == kf || value < best) best = value;
                }
                at(u, w) = best;
                at(w, u) = best;
            }
        }
    }
    // The root's best ends, its left child's leaf first.
    const TreeNode& root = nodes[node_count - 1];
    int best_u = -1, best_w = -1;
    for (int a = ranges.first(root.left); a < ranges.first(root.left) + ranges.size(root.left); ++a) {
        for (int b = ranges.first(root.right); b < ranges.first(root.right) + ranges.size(root.right); ++b) {
            if (best_u < 0 || at(leaves[a], leaves[b]) < at(best_u, best_w)) {
                best_u = leaves[a];
                best_w = leaves[b];
            }
        }
    }
    // From the root down: node, its first leaf and its last leaf.
    std::size_t depth = 0;
    const auto push = [&](int child, int u, int w) {
        if (child >= 0) return;
        stack[depth++] = node_index(child);
        stack[depth++] = u;
        stack[depth++] = w;
    };
    push(-node_count, best_u, best_w);
    while (depth > 0) {
        const int w = stack[--depth];
        const int u = stack[--depth];
        const int k = stack[--depth];
        const TreeNode& node = nodes[k];
        const int slot = ranges.leaf_slot[u];
        const bool u_left = slot >= ranges.first(node.left) &&
                            slot < ranges.first(node.left) + ranges.size(node.left);
        flip[k] = u_left ? 0 : 1;
        const int l = u_left ? node.left : node.right;
        const int r = u_left ? node.right : node.left;
        int mf, ms, kf, ks;
        far_side(l, u, mf, ms);
        far_side(r, w, kf, ks);
        // The pair of inner ends with the least cost, summed as the forward
        // pass summed it (from the node's original left child).
        int found_m = leaves[mf], found_k = leaves[kf];
        double found_cost = 0.0;
        for (int c = mf; c < mf + ms; ++c) {
            for (int e = kf; e < kf + ks; ++e) {
                const int mm = leaves[c];
                const int kk = leaves[e];
                const double value =
                    u_left ? (at(u, mm) + between(distances, mm, kk)) + at(kk, w)
                           : (at(w, kk) + between(distances, kk, mm)) + at(mm, u);
                if ((c == mf && e == kf) || value < found_cost) {
                    found_m = mm;
                    found_k = kk;
                    found_cost = value;
                }
            }
        }
        push(l, u, found_m);
        push(r, found_k, w);
    }
    for (int k = 0; k < node_count; ++k) {
        if (flip[k]) {
            const int left = nodes[k].left;
            nodes[k].left = nodes[k].right;
            nodes[k].right = left;
        }
    }
    return Status::ok;
}

}  // namespace lacuna
