// Single linkage through the pointer representation (Sibson's SLINK, 1973):
// items are added one at a time, and for each earlier item j the
// representation keeps pi(j), the highest item of the cluster j joins, and
// lambda(j), the level of that join.  Only arrays of N entries are needed,
// never a distance matrix.
#include <algorithm>
#include <cfloat>
#include <cstddef>

#include "frame/scratch.h"
#include "tree/linkage.h"

namespace lacuna {

int compare_node_distance(const TreeNode& a, const TreeNode& b) {
    if (a.distance < b.distance) return -1;
    if (a.distance > b.distance) return 1;
    return 0;
}

namespace {

// Distances from item i to items 0 .. i-1 under a measure of the data.
class MeasuredRows final : public DistanceRows {
public:
    MeasuredRows(const ItemView& items, const DistanceMeasure& measure)
        : items_(items), measure_(measure) {}

    void fill(int i, double* to_earlier) const override {
        for (int j = 0; j < i; ++j) to_earlier[j] = measure_(items_, i, items_, j);
    }

private:
    const ItemView& items_;
    const DistanceMeasure& measure_;
};

}  // namespace

Tree single_linkage(const ItemView& items, const DistanceMeasure& measure) {
    return single_linkage(items.item_count(), MeasuredRows(items, measure));
}

Tree single_linkage(int item_count, const DistanceRows& distances) {
    if (item_count < 2) return Tree();
    const auto n = static_cast<std::size_t>(item_count);

    auto to_newest = Scratch<double>::allocate(n - 1);  // M
    auto cluster_of = Scratch<int>::allocate(n);
    auto pointer = Scratch<int>::allocate(n - 1);       // pi
    auto level = Scratch<double>::allocate(n);          // lambda
    Tree tree = Tree::allocate(n - 1);
    if (!to_newest || !cluster_of || !pointer || !level || !tree) return Tree();
    for (int j = 0; j < item_count - 1; ++j) pointer[j] = j;

    for (int i = 0; i < item_count; ++i) {
        level[i] = DBL_MAX;
        distances.fill(i, to_newest.get());
        for (int j = 0; j < i; ++j) {
            double& via_pointer = to_newest[pointer[j]];
            if (level[j] >= to_newest[j]) {
                if (via_pointer > level[j]) via_pointer = level[j];
                level[j] = to_newest[j];
                pointer[j] = i;
            } else if (via_pointer > to_newest[j]) {
                via_pointer = to_newest[j];
            }
        }
        for (int j = 0; j < i; ++j) {
            if (level[j] >= level[pointer[j]]) pointer[j] = i;
        }
    }
    to_newest = Scratch<double>();

    for (int j = 0; j < item_count - 1; ++j) {
        tree[j].left = j;
        tree[j].distance = level[j];
    }
    level = Scratch<double>();
    // Stable: nodes of equal distance keep ascending item order, so the tree
    // does not depend on the platform's sort.
    std::stable_sort(tree.begin(), tree.end(),
                     [](const TreeNode& a, const TreeNode& b) {
                         return compare_node_distance(a, b) < 0;
                     });

    for (int x = 0; x < item_count; ++x) cluster_of[x] = x;
    for (int k = 0; k < item_count - 1; ++k) {
        const int item = tree[k].left;
        const int partner = pointer[item];
        tree[k].left = cluster_of[item];
        tree[k].right = cluster_of[partner];
        cluster_of[partner] = -(k + 1);
    }
    return tree;
}

}  // namespace lacuna
