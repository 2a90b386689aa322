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

// A run of leaves in the tree's order: positions first .. first+size-1.
struct LeafRun {
    int first;
    int size;
    int end() const { return first + size; }
};

// The three phases of the dynamic programme over one tree: the leaf
// ranges, the costs M bottom-up, and the order from the root down.
class LeafOrdering {
public:
    LeafOrdering(int item_count, const double* const* distances, TreeNode* nodes)
        : n_(static_cast<std::size_t>(item_count)), node_count_(item_count - 1),
          distances_(distances), nodes_(nodes),
          ranges_{Scratch<int>::allocate(n_), Scratch<int>::allocate(n_ - 1),
                  Scratch<int>::allocate(n_ - 1), Scratch<int>::allocate(n_)},
          cost_(Scratch<double>::allocate(n_ * n_)),
          through_(Scratch<double>::allocate(n_)),
          stack_(Scratch<int>::allocate(3 * n_)),
          flip_(Scratch<unsigned char>::zeroed(n_ - 1)) {}
    bool ok() const {
        return ranges_.leaves && ranges_.node_first && ranges_.node_size &&
               ranges_.leaf_slot && cost_ && through_ && stack_ && flip_;
    }

    // Sizes bottom-up, first leaves top-down (a node's children are earlier).
    void lay_out_leaves();
    // M(u, w) for the leaves under different children of every node.
    void fill_costs();
    // The ends u, w of the root's cheapest order, its left child's leaf first.
    void best_root_ends(int& best_u, int& best_w) const;
    // The nodes flipped into the order that runs from u to w.
    void order_from(int u, int w);

private:
    double& at(int u, int w) const {
        return cost_[static_cast<std::size_t>(u) * n_ + static_cast<std::size_t>(w)];
    }
    LeafRun run(int child) const { return LeafRun{ranges_.first(child), ranges_.size(child)}; }
    bool under(int child, int u) const {
        const int slot = ranges_.leaf_slot[u];
        return slot >= ranges_.first(child) && slot < ranges_.first(child) + ranges_.size(child);
    }
    // The leaves of `child` on the other side of leaf u (u under child):
    // u itself for an item.
    LeafRun far_side(int child, int u) const {
        if (child >= 0) return LeafRun{ranges_.leaf_slot[u], 1};
        const TreeNode& node = nodes_[node_index(child)];
        const int slot = ranges_.leaf_slot[u];
        const bool in_left = slot < ranges_.first(node.left) + ranges_.size(node.left);
        return run(in_left ? node.right : node.left);
    }
    // M(u, w) for u under the left child l and every w under the right child r.
    void fill_row(int l, int r, int u);
    void push(int child, int u, int w) {
        if (child >= 0) return;
        stack_[depth_++] = node_index(child);
        stack_[depth_++] = u;
        stack_[depth_++] = w;
    }
    // Node k, ordered from u to w: which of its children comes first, and
    // the inner ends of the two, pushed for their own nodes.
    void order_node(int k, int u, int w);

    std::size_t n_;
    int node_count_;
    const double* const* distances_;
    TreeNode* nodes_;
    LeafRanges ranges_;
    Scratch<double> cost_;     // M, row u column w
    Scratch<double> through_;  // per leaf position of the right child
    Scratch<int> stack_;       // node, first leaf, last leaf
    std::size_t depth_ = 0;
    Scratch<unsigned char> flip_;
};

void LeafOrdering::lay_out_leaves() {
    for (int k = 0; k < node_count_; ++k) {
        ranges_.node_size[k] = ranges_.size(nodes_[k].left) + ranges_.size(nodes_[k].right);
    }
    ranges_.node_first[node_count_ - 1] = 0;
    for (int k = node_count_ - 1; k >= 0; --k) {
        const int first = ranges_.node_first[k];
        const int left = nodes_[k].left;
        const int right = nodes_[k].right;
        const int right_first = first + ranges_.size(left);
        if (left >= 0) {
            ranges_.leaves[first] = left;
            ranges_.leaf_slot[left] = first;
        } else {
            ranges_.node_first[node_index(left)] = first;
        }
        if (right >= 0) {
            ranges_.leaves[right_first] = right;
            ranges_.leaf_slot[right] = right_first;
        } else {
            ranges_.node_first[node_index(right)] = right_first;
        }
    }
}

void LeafOrdering::fill_costs() {
    for (std::size_t i = 0; i < n_; ++i) at(static_cast<int>(i), static_cast<int>(i)) = 0.0;
    for (int k = 0; k < node_count_; ++k) {
        const int l = nodes_[k].left;
        const LeafRun left = run(l);
        for (int a = left.first; a < left.end(); ++a) fill_row(l, nodes_[k].right, ranges_.leaves[a]);
    }
}

void LeafOrdering::fill_row(int l, int r, int u) {
    const int* const leaves = ranges_.leaves.get();
    double* const through = through_.get();
    const double* const* const distances = distances_;
    // M is symmetric (both entries are written together), so each sum
    // below reads along a row.
    double* const u_costs = &at(u, 0);
    const LeafRun right = run(r);
    const LeafRun u_far = far_side(l, u);
    // through[k] = min over m on u's far side of M(u, m) + D(m, k).
    for (int b = right.first; b < right.end(); ++b) {
        const int kk = leaves[b];
        double best = 0.0;
        for (int c = u_far.first; c < u_far.end(); ++c) {
            const int mm = leaves[c];
            const double value = u_costs[mm] + between(distances, mm, kk);
            if (c == u_far.first || value < best) best = value;
        }
        through[b] = best;
    }
    for (int b = right.first; b < right.end(); ++b) {
        const int w = leaves[b];
        const double* const w_costs = &at(w, 0);
        const LeafRun w_far = far_side(r, w);
        double best = 0.0;
        for (int c = w_far.first; c < w_far.end(); ++c) {
            const double value = through[c] + w_costs[leaves[c]];
            if (c == w_far.first || value < best) best = value;
        }
        u_costs[w] = best;
        at(w, u) = best;
    }
}

void LeafOrdering::best_root_ends(int& best_u, int& best_w) const {
    const int* leaves = ranges_.leaves.get();
    const TreeNode& root = nodes_[node_count_ - 1];
    const LeafRun left = run(root.left);
    const LeafRun right = run(root.right);
    best_u = -1;
    best_w = -1;
    for (int a = left.first; a < left.end(); ++a) {
        for (int b = right.first; b < right.end(); ++b) {
            if (best_u < 0 || at(leaves[a], leaves[b]) < at(best_u, best_w)) {
                best_u = leaves[a];
                best_w = leaves[b];
            }
        }
    }
}

void LeafOrdering::order_from(int u, int w) {
    depth_ = 0;
    push(-node_count_, u, w);
    while (depth_ > 0) {
        const int last = stack_[--depth_];
        const int first = stack_[--depth_];
        const int k = stack_[--depth_];
        order_node(k, first, last);
    }
    for (int k = 0; k < node_count_; ++k) {
        if (flip_[k]) {
            const int left = nodes_[k].left;
            nodes_[k].left = nodes_[k].right;
            nodes_[k].right = left;
        }
    }
}

void LeafOrdering::order_node(int k, int u, int w) {
    const int* leaves = ranges_.leaves.get();
    const TreeNode& node = nodes_[k];
    const bool u_left = under(node.left, u);
    flip_[k] = u_left ? 0 : 1;
    const int l = u_left ? node.left : node.right;
    const int r = u_left ? node.right : node.left;
    const LeafRun u_far = far_side(l, u);
    const LeafRun w_far = far_side(r, w);
    // The pair of w_far ends with the least cost, summed as the forward
    // pass summed it (from the node's original left child).
    int found_m = leaves[u_far.first], found_k = leaves[w_far.first];
    double found_cost = 0.0;
    for (int c = u_far.first; c < u_far.end(); ++c) {
        for (int e = w_far.first; e < w_far.end(); ++e) {
            const int mm = leaves[c];
            const int kk = leaves[e];
            const double value =
                u_left ? (at(u, mm) + between(distances_, mm, kk)) + at(kk, w)
                       : (at(w, kk) + between(distances_, kk, mm)) + at(mm, u);
            if ((c == u_far.first && e == w_far.first) || value < found_cost) {
                found_m = mm;
                found_k = kk;
                found_cost = value;
            }
        }
    }
    push(l, u, found_m);
    push(r, found_k, w);
}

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
    LeafOrdering ordering(item_count, distances, nodes);
    if (!ordering.ok()) return Status::out_of_memory;
    ordering.lay_out_leaves();
    ordering.fill_costs();
    int u = -1, w = -1;
    ordering.best_root_ends(u, w);
    ordering.order_from(u, w);
    return Status::ok;
}

}  // namespace lacuna
