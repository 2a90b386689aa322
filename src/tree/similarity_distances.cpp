#include "tree/similarity_distances.h"

namespace lacuna {
namespace {

// Only the codes themselves: a code the ten exports measure as 'e'
// (any other) is not scaled.
bool scales_distances(char metric) { return metric == 'e' || metric == 'b'; }

// A value replaces the largest only when strictly greater, so NaN is
// skipped.
void scale_to_largest(std::span<TreeNode> nodes) {
    double largest = 0.0;
    for (const TreeNode& node : nodes) {
        if (node.distance > largest) largest = node.distance;
    }
    if (largest == 0.0) return;
    for (TreeNode& node : nodes) node.distance /= largest;
}

void raise_to_child(TreeNode& node, int child, std::span<const TreeNode> nodes) {
    if (child >= 0) return;
    const double child_distance = nodes[node_index(child)].distance;
    if (child_distance > node.distance) node.distance = child_distance;
}

}  // namespace

void similarity_distances(std::span<TreeNode> nodes, char metric) {
    if (scales_distances(metric)) scale_to_largest(nodes);
    for (TreeNode& node : nodes) {
        raise_to_child(node, node.left, nodes);
        raise_to_child(node, node.right, nodes);
    }
}

}  // namespace lacuna
