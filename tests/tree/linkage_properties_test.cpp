// Trees on small random data with missing values, checked against brute
// force from the original pairwise distances: every node joins two clusters
// that exist at that point, at their linkage distance, and no other pair of
// existing clusters is closer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "numeric/distance.h"
#include "tree/tree_test_support.h"
#include "support/measure.h"

namespace {

using lacuna::TreeNode;
using lacuna_test::RowPointerMatrix;
using lacuna_test::same_bits;
using lacuna_test::tree_nodes;

using Members = std::vector<int>;
using Linkage = std::function<double(const Members&, const Members&)>;

struct Sample {
    RowPointerMatrix matrix;
    std::vector<double> weights;
};

// N items of F features, about a fifth missing (NaN stored behind them),
// random positive weights.
Sample random_sample(std::mt19937& rng, int n, int f) {
    auto values = lacuna_test::random_values(rng, static_cast<std::size_t>(n) * f);
    lacuna_test::punch_gaps(rng, values, 0.2);
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    std::vector<double> weights(f);
    for (double& w : weights) w = weight(rng);
    return {RowPointerMatrix::with_gaps(n, f, values), weights};
}

// Distances of the original items, measured later item first.
std::vector<std::vector<double>> item_distances(const Sample& s, char metric) {
    const auto measure = lacuna_test::measure_of(metric);
    const int n = s.matrix.rows();
    std::vector<std::vector<double>> d(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            d[i][j] = d[j][i] = measure(s.matrix.columns(), s.matrix.cdata(),
                                        s.matrix.cdata(), s.matrix.cmask(),
                                        s.matrix.cmask(), s.weights.data(), i, j, 0);
    return d;
}

Linkage pairwise(const std::vector<std::vector<double>>& d, char method) {
    return [&d, method](const Members& a, const Members& b) {
        double smallest = DBL_MAX, largest = -DBL_MAX, sum = 0.0;
        for (int x : a)
            for (int y : b) {
                smallest = std::min(smallest, d[x][y]);
                largest = std::max(largest, d[x][y]);
                sum += d[x][y];
            }
        if (method == 's') return smallest;
        if (method == 'm') return largest;
        return sum / static_cast<double>(a.size() * b.size());
    };
}

// Distance between the plain means of the present values of two member
// sets, as profiles with counts.
Linkage centroids(const Sample& s, char metric) {
    return [&s, metric](const Members& a, const Members& b) {
        const int f = s.matrix.columns();
        std::vector<std::vector<double>> values(2, std::vector<double>(f, 0.0));
        std::vector<std::vector<int>> counts(2, std::vector<int>(f, 0));
        const Members* sets[] = {&a, &b};
        for (int side = 0; side < 2; ++side) {
            for (int item : *sets[side])
                for (int k = 0; k < f; ++k)
                    if (s.matrix.cmask()[item][k]) {
                        values[side][k] += s.matrix.cdata()[item][k];
                        ++counts[side][k];
                    }
            for (int k = 0; k < f; ++k)
                if (counts[side][k]) values[side][k] /= counts[side][k];
        }
        const double* v[] = {values[0].data(), values[1].data()};
        const int* c[] = {counts[0].data(), counts[1].data()};
        return lacuna_test::pair_distance(metric, f, v, v, c, c, s.weights.data(), 0, 1, 0);
    };
}

// Walks the tree from the first node on.  `tolerance` 0 demands exact
// linkage values; an empty `linkage` checks the structure only.
void check_tree(const std::vector<TreeNode>& tree, int n, const Linkage& linkage,
                double tolerance) {
    ASSERT_EQ(tree.size(), static_cast<std::size_t>(n - 1));
    std::vector<Members> clusters;  // index: item, or n + node index
    for (int i = 0; i < n; ++i) clusters.push_back({i});
    std::vector<bool> alive(n, true);
    auto slot_of = [n](int child) { return child >= 0 ? child : n - child - 1; };
    auto near = [tolerance](double a, double b) {
        return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
    };
    for (int k = 0; k < n - 1; ++k) {
        const TreeNode& node = tree[k];
        for (int child : {node.left, node.right}) {
            // Items, or nodes made earlier: never this node, later ones or
            // the root.
            ASSERT_TRUE(child < n && child >= -k) << "node " << k;
            ASSERT_TRUE(alive[slot_of(child)]) << "child used twice, node " << k;
        }
        ASSERT_NE(node.left, node.right);
        const Members& left = clusters[slot_of(node.left)];
        const Members& right = clusters[slot_of(node.right)];
        if (linkage) {
            const double joined = linkage(left, right);
            if (tolerance == 0) {
                EXPECT_TRUE(same_bits(node.distance, joined)) << "node " << k;
            } else {
                EXPECT_TRUE(near(node.distance, joined)) << "node " << k;
            }
            for (std::size_t x = 0; x < clusters.size(); ++x)
                for (std::size_t y = 0; y < x; ++y)
                    if (alive[x] && alive[y]) {
                        const double other = linkage(clusters[x], clusters[y]);
                        EXPECT_TRUE(node.distance <= other || near(node.distance, other))
                            << "closer pair left over at node " << k;
                    }
        }
        Members merged = left;
        merged.insert(merged.end(), right.begin(), right.end());
        alive[slot_of(node.left)] = alive[slot_of(node.right)] = false;
        clusters.push_back(merged);
        alive.push_back(true);
    }
    EXPECT_EQ(std::count(alive.begin(), alive.end(), true), 1);
    EXPECT_TRUE(alive.back());
}

// Between two items, the smallest possible largest step of a path joining
// them: the level at which single linkage first puts them together.  Where
// several joins share a level, the pairing of clusters at that level is
// free, so a node is checked against these levels, not the direct
// distances of its two sides.
std::vector<std::vector<double>> bottlenecks(std::vector<std::vector<double>> b) {
    const int n = static_cast<int>(b.size());
    for (int via = 0; via < n; ++via)
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                if (x != y) b[x][y] = std::min(b[x][y], std::max(b[x][via], b[via][y]));
    return b;
}

// Minimum spanning tree edge weights by Prim, ascending.
std::vector<double> spanning_tree_edges(const std::vector<std::vector<double>>& d) {
    const int n = static_cast<int>(d.size());
    std::vector<bool> in_tree(n, false);
    std::vector<double> reach(n, DBL_MAX), edges;
    in_tree[0] = true;
    for (int j = 1; j < n; ++j) reach[j] = d[0][j];
    for (int step = 1; step < n; ++step) {
        int next = -1;
        for (int j = 0; j < n; ++j)
            if (!in_tree[j] && (next < 0 || reach[j] < reach[next])) next = j;
        edges.push_back(reach[next]);
        in_tree[next] = true;
        for (int j = 0; j < n; ++j)
            if (!in_tree[j]) reach[j] = std::min(reach[j], d[next][j]);
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}

const char kMetrics[] = {'e', 'b', 'c', 'k'};

TEST(LinkageProperties, AgreeWithBruteForceOnRandomData) {
    std::mt19937 rng(20261222);
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 2 + trial % 11;
        const int f = 1 + trial % 5;
        const char metric = kMetrics[trial % 4];
        SCOPED_TRACE(testing::Message() << "trial " << trial << " n " << n
                                        << " f " << f << " metric " << metric);
        const Sample s = random_sample(rng, n, f);
        const auto d = item_distances(s, metric);

        const auto single = tree_nodes(s.matrix, s.weights, metric, 's');
        const auto levels = bottlenecks(d);
        check_tree(single, n, pairwise(levels, 's'), 0.0);
        std::vector<double> heights;
        for (const TreeNode& node : single) heights.push_back(node.distance);
        EXPECT_EQ(heights, spanning_tree_edges(d));

        check_tree(tree_nodes(s.matrix, s.weights, metric, 'm'), n, pairwise(d, 'm'), 0.0);
        check_tree(tree_nodes(s.matrix, s.weights, metric, 'a'), n, pairwise(d, 'a'), 1e-12);
        check_tree(tree_nodes(s.matrix, s.weights, metric, 'c'), n, centroids(s, metric), 1e-9);
    }
}

// Present values that are not numbers or infinite make distances that
// compare false or equal to everything; every tree is still well formed.
TEST(LinkageProperties, WellFormedWithNonFiniteValues) {
    std::mt19937 rng(99);
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 0.0, 1.0};
    const char metrics[] = {'e', 'b', 'c', 'a', 'u', 'x', 's', 'k'};
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 2 + trial % 9, f = 1 + trial % 3;
        std::vector<double> values(static_cast<std::size_t>(n) * f);
        for (double& v : values) v = specials[rng() % 5];
        const RowPointerMatrix m(n, f, values);
        const char metric = metrics[trial % 8];
        for (char method : {'s', 'm', 'a', 'c'}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " method " << method);
            check_tree(tree_nodes(m, std::vector<double>(f, 1.0), metric, method), n, {}, 0.0);
        }
    }
}

// Mask entries act as counts of the centroid profiles, whatever nonzero
// value the host uses for "present": counts as large as the largest int
// still add up (as 32-bit ints, wrapping) instead of overflowing.
TEST(LinkageProperties, CentroidCountsFromLargeMaskValues) {
    const int large = std::numeric_limits<int>::max();
    RowPointerMatrix m(4, 2, {0, 0, 1, 0, 10, 0, 30, 5},
                       {large, large, large, large, large, large, large, large});
    const auto tree = tree_nodes(m, {1, 1}, 'b', 'c');
    check_tree(tree, 4, {}, 0.0);
    EXPECT_EQ(tree[0].left, 0);
    EXPECT_EQ(tree[0].right, 1);
    EXPECT_EQ(tree[0].distance, 0.5);
}

// Columns as items give the same trees, bit for bit, as the same items in
// rows; any nonzero transpose means columns.  What is stored behind a
// missing entry (NaN, 0 or an infinity) never matters, also not to the
// centroid profiles.
TEST(LinkageProperties, IndependentOfOrientationAndOfValuesBehindGaps) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 12; ++trial) {
        const int n = 3 + trial % 8, f = 2 + trial % 3;
        const char metric = kMetrics[trial % 4];
        auto values = lacuna_test::random_values(rng, static_cast<std::size_t>(n) * f);
        lacuna_test::punch_gaps(rng, values, 0.25);
        const auto gaps_nan = RowPointerMatrix::with_gaps(n, f, values);
        const auto gaps_zero = RowPointerMatrix::with_gaps(n, f, values, 0.0, 11);
        const auto gaps_infinite = RowPointerMatrix::with_gaps(
            n, f, values, std::numeric_limits<double>::infinity());
        const auto columns = gaps_nan.transposed();
        const std::vector<double> weights(f, 1.0);
        for (char method : {'s', 'm', 'a', 'c'}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " method " << method);
            const auto expected = tree_nodes(gaps_nan, weights, metric, method);
            ASSERT_EQ(expected.size(), static_cast<std::size_t>(n - 1));
            for (const auto& other : {tree_nodes(gaps_zero, weights, metric, method),
                                      tree_nodes(gaps_infinite, weights, metric, method),
                                      tree_nodes(columns, weights, metric, method, 1),
                                      tree_nodes(columns, weights, metric, method, 2)}) {
                ASSERT_EQ(other.size(), expected.size());
                for (std::size_t k = 0; k < expected.size(); ++k) {
                    EXPECT_EQ(other[k].left, expected[k].left);
                    EXPECT_EQ(other[k].right, expected[k].right);
                    EXPECT_TRUE(same_bits(other[k].distance, expected[k].distance));
                }
            }
        }
    }
}

}  // namespace
