// The 1.2 linkages against a brute-force agglomeration, the chain against
// the generic algorithm, the profile linkages against their definition,
// and optimal leaf ordering against a search of every order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "lacuna.h"
#include "numeric/measure_codes.h"
#include "tree/cluster_joins.h"
#include "tree/linkage_rule.h"
#include "tree/linkage_tree.h"
#include "tree/optimal_leaf_order.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna::LinkageMethod;
using lacuna::LinkageSearch;
using lacuna::Status;
using lacuna::TreeNode;
using Matrix = std::vector<std::vector<double>>;

// The method of a code of the table.
LinkageMethod method_of(char code) { return lacuna::linkage_method_of(code).value(); }

// A symmetric matrix and its ragged lower triangle (row i holds i doubles).
struct Triangle {
    // Each row is filled completely before its data() is taken, because a later push_back could
    // move the row's storage and leave the pointer dangling. Row i ends up with i + 1 doubles: the
    // i distances to earlier items, then one zero.
    explicit Triangle(const Matrix& full) : rows(full.size()) {
        for (std::size_t i = 0; i < full.size(); ++i) {
            rows[i].assign(full[i].begin(), full[i].begin() + static_cast<long>(i));
            rows[i].push_back(0.0);  // row 0 non-empty
            pointers.push_back(rows[i].data());
        }
    }
    Matrix rows;
    // These point into the rows of this very object, so a copied Triangle would still point at the
    // rows of its source. The functions below build one locally and pass only pointers.data() on.
    std::vector<double*> pointers;
};

// With ties the distances are the whole numbers 1 to 4, so equal ones are frequent and exactly
// representable. Without ties they are drawn evenly between 0.5 and 10. The result is symmetric
// with a zero diagonal.
Matrix random_matrix(int n, std::mt19937& g, bool ties) {
    Matrix d(n, std::vector<double>(n, 0.0));
    std::uniform_real_distribution<double> u(0.5, 10.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j) d[i][j] = d[j][i] = ties ? double(1 + g() % 4) : u(g);
    return d;
}

// Copies the nodes out, so that they outlive the Tree, which is a local variable in most callers.
std::vector<TreeNode> nodes_of(const lacuna::Tree& t) { return {t.begin(), t.end()}; }

// Every pair searched at every join, the closest pair (d, smaller name,
// larger name) first, the update applied to a full matrix.
template <class Update>
std::vector<TreeNode> brute_force(Matrix d) {
    // Slot i of the matrix starts as item i. A join keeps the merged cluster in the smaller slot a
    // and retires b, so a cluster's slot is also its smallest item.
    const int n = static_cast<int>(d.size());
    // Rules that work on squares get the whole matrix squared up front, and the root is taken only
    // when a height is recorded. The matrix is a by-value copy, so the caller's stays as it was.
    if (Update::on_squares)
        for (auto& row : d)
            for (double& v : row) v *= v;
    std::vector<bool> alive(n, true);
    std::vector<double> size(n, 1.0);
    std::vector<lacuna::ClusterJoin> joins;
    for (int k = 0; k < n - 1; ++k) {
        int a = -1, b = -1;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                if (!alive[i] || !alive[j]) continue;
                // The strict comparison keeps the first pair found among equal distances. As i and
                // then j rise, that is the pair with the smallest i, then the smallest j. The test
                // a < 0 accepts the first living pair whatever its distance.
                if (a < 0 || d[i][j] < d[a][b]) a = i, b = j;
            }
        joins.push_back({a, b, Update::on_squares ? std::sqrt(d[a][b]) : d[a][b]});
        for (int i = 0; i < n; ++i) {
            if (!alive[i] || i == a || i == b) continue;
            // The retiring cluster b comes first in the terms and the surviving a second. Rounding
            // can depend on that order, and the tests want equal bits. d[a][b] stays intact during
            // the loop because i == b is skipped.
            d[a][i] = d[i][a] = Update::joined(
                lacuna::JoinTerms{d[b][i], d[a][i], d[a][b], size[b], size[a], size[i]});
        }
        // Row b keeps its stale distances; only this flag keeps them out of later searches.
        alive[b] = false;
        // The size grows only after the loop, since the update terms need the sizes from before
        // the join.
        size[a] += size[b];
    }
    // The joins name clusters by slot, that is by their smallest item, while the expected trees
    // name earlier nodes by negative numbers; the conversion is left to the library.
    lacuna::Tree t = lacuna::tree_of_joins(n, joins.data(), Update::reducible);
    return nodes_of(t);
}

// The Triangle is a fresh copy for each call, so nothing done to its rows can reach d or a later
// call. The status is checked with EXPECT because a gtest ASSERT cannot be used in a function that
// returns a value.
std::vector<TreeNode> from_matrix(const Matrix& d, char method, LinkageSearch search) {
    Triangle t(d);
    lacuna::Tree tree;
    EXPECT_EQ(lacuna::linkage_tree_from_distances(static_cast<int>(d.size()),
                                                  t.pointers.data(), method_of(method),
                                                  tree, search),
              Status::ok);
    return nodes_of(tree);
}

// Comparing bit patterns is stricter than ==, as it tells 0.0 from -0.0, and it also lets
// identical NaNs match. The size check comes first because the loop indexes both vectors by the
// length of a.
void expect_same_bits(const std::vector<TreeNode>& a, const std::vector<TreeNode>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].left, b[k].left) << "node " << k;
        EXPECT_EQ(a[k].right, b[k].right) << "node " << k;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a[k].distance),
                  std::bit_cast<std::uint64_t>(b[k].distance)) << "node " << k;
    }
}

// Ties a method code, as the library takes it, to the brute-force agglomeration instantiated with
// the same update rule. Both members must name the same rule, or the comparisons below mean
// nothing.
struct RuleCase {
    char code;
    std::vector<TreeNode> (*brute)(Matrix);
};
const RuleCase kRules[] = {
    {'m', brute_force<lacuna::CompleteUpdate>},
    {'a', brute_force<lacuna::AverageUpdate>},
    {'q', brute_force<lacuna::WeightedUpdate>},
    {'c', brute_force<lacuna::CentroidUpdate>},
    {'d', brute_force<lacuna::MedianUpdate>},
    {'w', brute_force<lacuna::WardUpdate>},
    {'W', brute_force<lacuna::WardUnsquaredUpdate>},
    {'C', brute_force<lacuna::CentroidUnsquaredUpdate>},
    {'D', brute_force<lacuna::MedianUnsquaredUpdate>},
};

TEST(LinkageRules, GenericAlgorithmIsTheBruteForceAgglomerationWithTies) {
    std::mt19937 g(11);
    for (const RuleCase& rule : kRules) {
        for (int trial = 0; trial < 30; ++trial) {
            // Sizes run from 2 to 13. Trial and size have the same parity, so tied matrices have
            // even n and untied ones odd n: trial 4 gives n 6 with ties, trial 5 gives n 7
            // without.
            const int n = 2 + trial % 12;
            const Matrix d = random_matrix(n, g, trial % 2 == 0);
            SCOPED_TRACE(testing::Message() << rule.code << " n " << n << " trial " << trial);
            expect_same_bits(from_matrix(d, rule.code, LinkageSearch::generic), rule.brute(d));
        }
    }
}

// On untied data the chain (reducible rules) and the stored-matrix loop
// the library chooses (every rule) find the generic algorithm's joins; the
// updates are made in another order, so heights agree to rounding (complete
// linkage's exactly).
TEST(LinkageRules, ChainAndRowMinimaFindTheGenericAlgorithmsJoinsOnUntiedData) {
    std::mt19937 g(5);
    for (const RuleCase& rule : kRules) {
        const char code = rule.code;
        // A rule is reducible when joining two closest clusters never brings the result nearer to
        // a third than the closer of the two was. The chain relies on this, so centroid and median
        // rules skip it below.
        const bool reducible = code == 'm' || code == 'a' || code == 'q' || code == 'w' || code == 'W';
        for (int n : {2, 3, 9, 40, 150}) {
            // Untied data is needed here: among equal distances, searches that visit pairs in
            // different orders may pick different joins.
            const Matrix d = random_matrix(n, g, false);
            const auto generic = from_matrix(d, code, LinkageSearch::generic);
            for (LinkageSearch search : {LinkageSearch::chain, LinkageSearch::chosen}) {
                if (search == LinkageSearch::chain && !reducible) continue;
                const auto other = from_matrix(d, code, search);
                SCOPED_TRACE(testing::Message() << code << " n " << n << " chain "
                                                << (search == LinkageSearch::chain));
                ASSERT_EQ(other.size(), generic.size());
                for (std::size_t k = 0; k < other.size(); ++k) {
                    EXPECT_EQ(other[k].left, generic[k].left);
                    EXPECT_EQ(other[k].right, generic[k].right);
                    // The tolerance is relative to the height, so a height of 5 may differ by
                    // 5e-12.
                    EXPECT_NEAR(other[k].distance, generic[k].distance,
                                1e-12 * std::fabs(generic[k].distance));
                    // Complete linkage only ever picks the larger of existing distances, so no
                    // rounding arises and the order of updates cannot show.
                    if (code == 'm') EXPECT_EQ(other[k].distance, generic[k].distance);
                }
            }
        }
    }
}

// Complete and average linkage of a matrix: CLibTreefromdistances's tree,
// up to the order of each node's children, bit for bit, ties included.
TEST(LinkageRules, CompleteAndAverageAreTheTreesOfTreefromdistances) {
    std::mt19937 g(13);
    for (char code : {'m', 'a'}) {
        for (int n : {2, 7, 60}) {
            // Only the largest size has ties. Its 1770 pairs share four values, so equal distances
            // are certain.
            const Matrix d = random_matrix(n, g, n == 60);
            Triangle t(d);
            // The exports take a table of row pointers. Both vectors have their final size before
            // any pointer into them is taken, so the pointers stay valid.
            std::vector<std::array<int, 2>> rows(n - 1), old_rows(n - 1);
            std::vector<int*> children, old_children;
            for (int k = 0; k < n - 1; ++k) {
                children.push_back(rows[k].data());
                old_children.push_back(old_rows[k].data());
            }
            std::vector<double> heights(n - 1), old_heights(n - 1);
            ASSERT_EQ(CLibLinkagetreefromdistances(n, t.pointers.data(), code, children.data(),
                                                   heights.data()), 1);
            ASSERT_EQ(CLibTreefromdistances(n, t.pointers.data(), code, old_children.data(),
                                            old_heights.data()), 1);
            for (int k = 0; k < n - 1; ++k) {
                // Taking the smaller and the larger child compares the two as an unordered pair:
                // (3, -1) matches (-1, 3).
                EXPECT_EQ(std::min(rows[k][0], rows[k][1]), std::min(old_rows[k][0], old_rows[k][1]));
                EXPECT_EQ(std::max(rows[k][0], rows[k][1]), std::max(old_rows[k][0], old_rows[k][1]));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(heights[k]),
                          std::bit_cast<std::uint64_t>(old_heights[k]));
            }
        }
    }
}

// Data with missing values: the profiles' definition computed from the
// members directly (centroid: mean of the members' present values; Ward:
// that times sqrt(2 nx ny / (nx + ny)); median: midpoints along the tree),
// the measure the library's weighted mean of squared differences.
struct Data {
    // Values and presence flags are stored row by row, item i and feature k at i * f + k, with one
    // weight per feature. random_data fills the members by position, so their order matters.
    int n, f;
    std::vector<double> values;
    std::vector<int> present;
    std::vector<double> weights;
};

// Only features present on both sides count, in the sum and in the divisor. With weights 1 and 2
// and differences 3 and 1 the result is (9 + 2) / 3; if the second feature is missing on one side
// it is 9 / 1. With no shared feature it is 0.
double mean_squared(const Data& x, const std::vector<double>& a, const std::vector<bool>& pa,
                    const std::vector<double>& b, const std::vector<bool>& pb) {
    double sum = 0, w = 0;
    for (int k = 0; k < x.f; ++k) {
        if (!pa[k] || !pb[k]) continue;
        sum += x.weights[k] * (a[k] - b[k]) * (a[k] - b[k]);
        w += x.weights[k];
    }
    return w > 0 ? sum / w : 0.0;
}

// Builds the tree with the library, then walks its nodes in order and recomputes each height from
// the raw items. A node's members and midpoint are stored after its check, ready for the later
// nodes that have it as a child.
void check_profiles_against_definition(const Data& x, char method) {
    lacuna_test::RowPointerMatrix m(x.n, x.f, x.values, x.present);
    const lacuna::ItemView items(x.n, x.f, m.cdata(), m.cmask(), 0);
    lacuna::Tree tree;
    ASSERT_EQ(lacuna::linkage_tree(items, x.weights.data(), 'e', method_of(method), tree), Status::ok);
    // Recompute each node's height from its children's members.
    std::vector<std::vector<int>> members(x.n - 1);
    std::vector<std::vector<double>> mid(x.n - 1);
    std::vector<std::vector<bool>> mid_present(x.n - 1);
    // Fills the profile v, its presence flags p and the member items of one child. A negative
    // child is looked up in the tables of earlier nodes, so nodes must be handled in tree order;
    // entries not yet reached are still empty.
    const auto profile = [&](int child, std::vector<double>& v, std::vector<bool>& p,
                             std::vector<int>& who) {
        if (child >= 0) {
            who = {child};
        } else {
            who = members[lacuna::node_index(child)];
        }
        v.assign(x.f, 0.0);
        p.assign(x.f, false);
        // The median profile of a node depends on how it was built and cannot be recovered from
        // its members, so the stored midpoint is used. A single item has none and falls through to
        // its own values.
        if (method == 'd' && child < 0) {
            v = mid[lacuna::node_index(child)];
            p = mid_present[lacuna::node_index(child)];
            return;
        }
        for (int k = 0; k < x.f; ++k) {
            double s = 0;
            int c = 0;
            for (int i : who)
                if (x.present[i * x.f + k]) s += x.values[i * x.f + k], ++c;
            // A feature that no member has keeps p false, and its zero in v is then ignored by
            // mean_squared.
            if (c) v[k] = s / c, p[k] = true;
        }
    };
    for (int k = 0; k < x.n - 1; ++k) {
        std::vector<double> a, b;
        std::vector<bool> pa, pb;
        std::vector<int> ma, mb;
        profile(tree[k].left, a, pa, ma);
        profile(tree[k].right, b, pb, mb);
        double expected = mean_squared(x, a, pa, b, pb);
        // The sizes count all members, including those with missing values. Two single items give
        // a factor of sqrt(2 * 1 * 1 / 2) = 1, the plain distance; sizes 2 and 1 give sqrt(4 / 3),
        // about 1.155.
        if (method == 'w') {
            const double na = ma.size(), nb = mb.size();
            expected *= std::sqrt(2 * na * nb / (na + nb));
        }
        // Adding 1 keeps an absolute tolerance of 1e-12 when the expected height is near zero.
        EXPECT_NEAR(tree[k].distance, expected, 1e-12 * (1 + expected)) << method << " node " << k;
        members[k] = ma;
        members[k].insert(members[k].end(), mb.begin(), mb.end());
        mid[k].assign(x.f, 0.0);
        mid_present[k].assign(x.f, false);
        for (int f = 0; f < x.f; ++f) {
            mid_present[k][f] = pa[f] || pb[f];
            // The midpoint ignores cluster sizes. A feature present on one side only is taken over
            // unhalved, and one present on neither stays marked absent.
            mid[k][f] = pa[f] && pb[f] ? 0.5 * a[f] + 0.5 * b[f] : pa[f] ? a[f] : b[f];
        }
        // The left part holds the smaller item.
        EXPECT_LT(*std::min_element(ma.begin(), ma.end()),
                  *std::min_element(mb.begin(), mb.end()));
    }
}

Data random_data(int n, int f, std::mt19937& g, bool gaps = true) {
    Data x{n, f, {}, {}, {}};
    std::normal_distribution<double> z;
    for (int i = 0; i < n * f; ++i) {
        x.values.push_back(z(g));
        // About one value in seven is marked missing, while its number stays stored behind the
        // gap. Without gaps the generator is not called here, so the same seed then gives other
        // data.
        x.present.push_back(!gaps || g() % 7 != 0);
    }
    // The weights are 0.5, 1.5 or 2.5, so never zero.
    for (int k = 0; k < f; ++k) x.weights.push_back(0.5 + g() % 3);
    return x;
}

TEST(LinkageRules, ProfileLinkagesFollowTheirDefinitionWithMissingValues) {
    std::mt19937 g(3);
    // With 2 items there is a single node between two plain items; the stored members and
    // midpoints come into play from 5 items on.
    for (char method : {'c', 'd', 'w'})
        for (int n : {2, 5, 30}) check_profiles_against_definition(random_data(n, 4, g), method);
}

// Ward from complete data under the Euclidean measure: reducible, so chain
// and generic algorithm give the same joins, and the heights come from the
// profiles alone: the same bits.
TEST(LinkageRules, WardFromDataSameBitsByChainAndGenericAlgorithm) {
    // The measure table decides whether this code exists, so the test is skipped rather than
    // failed where it does not.
    if (!lacuna::is_measure_code('E')) GTEST_SKIP() << "no Euclidean measure 'E'";
    std::mt19937 g(8);
    const Data x = random_data(300, 6, g, false);
    lacuna_test::RowPointerMatrix m(x.n, x.f, x.values, x.present);
    const lacuna::ItemView items(x.n, x.f, m.cdata(), m.cmask(), 0);
    lacuna::Tree chain, generic;
    ASSERT_EQ(lacuna::linkage_tree(items, x.weights.data(), 'E', LinkageMethod::ward, chain, LinkageSearch::chain), Status::ok);
    ASSERT_EQ(lacuna::linkage_tree(items, x.weights.data(), 'E', LinkageMethod::ward, generic, LinkageSearch::generic), Status::ok);
    expect_same_bits(nodes_of(chain), nodes_of(generic));
}

// Threads split the profiles' sweeps and the matrix updates; the trees
// keep their bits at 1, 2 and 7 threads.
TEST(LinkageRules, SameBitsForAnyThreadCount) {
    std::mt19937 g(21);
    const Data x = random_data(1500, 5, g);
    lacuna_test::RowPointerMatrix m(x.n, x.f, x.values, x.present);
    for (char method : {'c', 'd', 'w', 'a', 's'}) {
        std::vector<std::vector<TreeNode>> trees;
        for (int threads : {1, 2, 7}) {
            CLibSetthreads(threads);
            const lacuna::ItemView items(x.n, x.f, m.cdata(), m.cmask(), 0);
            lacuna::Tree tree;
            ASSERT_EQ(lacuna::linkage_tree(items, x.weights.data(), 'e', method_of(method), tree), Status::ok);
            trees.push_back(nodes_of(tree));
        }
        // The thread count is not tied to any object and outlasts the calls above, so it is set
        // back before the next method and for later tests.
        CLibSetthreads(1);
        expect_same_bits(trees[0], trees[1]);
        expect_same_bits(trees[0], trees[2]);
    }
}

TEST(LinkageRules, RefusesUnknownCodesAndTooFewItems) {
    lacuna_test::RowPointerMatrix m(3, 2, {0, 1, 2, 3, 4, 5});
    const lacuna::ItemView items(3, 2, m.cdata(), m.cmask(), 0);
    const double w[2] = {1, 1};
    lacuna::Tree tree;
    EXPECT_EQ(lacuna::linkage_tree(items, w, 'z', LinkageMethod::average, tree), Status::unknown_code);
    EXPECT_FALSE(lacuna::linkage_method_of('x'));
    // The same storage is viewed as a single item, which leaves nothing to join.
    const lacuna::ItemView one(1, 2, m.cdata(), m.cmask(), 0);
    EXPECT_EQ(lacuna::linkage_tree(one, w, 'e', LinkageMethod::ward, tree), Status::bad_input);
    EXPECT_FALSE(tree);
    // The export: 0, tables untouched.
    int rows[2][2] = {{-9, -9}, {-9, -9}};
    // Both tables are filled beforehand with values that the checks after the refused call can
    // recognise.
    int* children[2] = {rows[0], rows[1]};
    double heights[2] = {42, 42};
    AdjustOptions none{0, 0, 0, 0};
    EXPECT_EQ(CLibLinkagetree(3, 2, m.data(), m.mask(), const_cast<double*>(w), 'e', 'x', 0,
                              &none, &none, children, heights), 0);
    EXPECT_EQ(rows[0][0], -9);
    EXPECT_EQ(heights[0], 42);
    // The same arguments with a known method succeed, which shows that the code 'x' alone caused
    // the refusal above.
    EXPECT_EQ(CLibLinkagetree(3, 2, m.data(), m.mask(), const_cast<double*>(w), 'e', 'w', 0,
                              &none, &none, children, heights), 1);
}

// Leaf orders: the optimum against all 2^(N-1) flips.
std::vector<int> leaf_order(const std::vector<TreeNode>& t, int n) {
    // Starts from the root, which is node n - 2 and so has the number -(n - 1). For n = 3 with
    // nodes (0, 1) and (-1, 2) the walk begins at -2 and yields 0, 1, 2.
    std::vector<int> out, stack{-(n - 1)};
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        if (v >= 0) {
            out.push_back(v);
            continue;
        }
        // The right child is pushed first so that the left one is popped first and its whole
        // subtree is written out before the right one.
        stack.push_back(t[lacuna::node_index(v)].right);
        stack.push_back(t[lacuna::node_index(v)].left);
    }
    return out;
}
double order_cost(const std::vector<int>& o, const Matrix& d) {
    double c = 0;
    // Sums the distances between neighbours, n - 1 terms for n items. Writing i + 1 < size avoids
    // the wrap-around that size() - 1 would have on an empty order.
    for (std::size_t i = 0; i + 1 < o.size(); ++i) c += d[o[i]][o[i + 1]];
    return c;
}

TEST(OptimalLeafOrder, HasTheLeastCostOfAllOrders) {
    std::mt19937 g(17);
    for (int trial = 0; trial < 40; ++trial) {
        // At most 8 items, so the search below tries no more than 2^7 = 128 flip patterns, each on
        // a copy of the tree.
        const int n = 2 + trial % 7;
        const Matrix d = random_matrix(n, g, trial % 3 == 0);
        Triangle tri(d);
        // The tree comes from a different random matrix than the one that prices the orders, so
        // its initial leaf order has no reason to be good already.
        auto tree = from_matrix(random_matrix(n, g, false), "maqw"[trial % 4], LinkageSearch::chosen);
        // The ordering rewrites the nodes in place, so the untouched tree is kept for the search
        // and for the check of the flips.
        const auto original = tree;
        ASSERT_EQ(lacuna::optimal_leaf_order(n, tri.pointers.data(), tree.data()), Status::ok);
        double best = std::numeric_limits<double>::infinity();
        // Bit k of the pattern decides whether node k swaps its children. For n = 4, pattern 5
        // (binary 101) swaps nodes 0 and 2.
        for (unsigned flips = 0; flips < (1u << (n - 1)); ++flips) {
            auto t = original;
            for (int k = 0; k < n - 1; ++k)
                if (flips >> k & 1) std::swap(t[k].left, t[k].right);
            best = std::min(best, order_cost(leaf_order(t, n), d));
        }
        // Costs are compared, not orders, because the optimum is not unique: with symmetric
        // distances the reversed order costs the same.
        EXPECT_NEAR(order_cost(leaf_order(tree, n), d), best, 1e-12 * best) << "trial " << trial << " n " << n;
        for (int k = 0; k < n - 1; ++k) {  // only flips
            EXPECT_EQ(std::min(tree[k].left, tree[k].right), std::min(original[k].left, original[k].right));
            EXPECT_EQ(std::max(tree[k].left, tree[k].right), std::max(original[k].left, original[k].right));
        }
    }
}

TEST(OptimalLeafOrder, RefusesRowsThatAreNoTree) {
    std::mt19937 g(1);
    const Matrix d = random_matrix(3, g, false);
    Triangle tri(d);
    // For three items, row 0 may name only items 0 to 2, and row 1 also -1, the node of row 0. In
    // the second case -2 is row 1 itself.
    const std::vector<std::vector<TreeNode>> bad = {
        {{0, 1, 0}, {0, 2, 0}},   // item twice
        {{0, 1, 0}, {-2, 2, 0}},  // a node not yet built
        {{0, 3, 0}, {-1, 2, 0}},  // no such item
    };
    // Each case is copied because the function works in place; the check afterwards shows that a
    // refusal left the first child alone.
    for (auto nodes : bad) {
        const auto before = nodes;
        EXPECT_EQ(lacuna::optimal_leaf_order(3, tri.pointers.data(), nodes.data()), Status::bad_input);
        EXPECT_EQ(nodes[0].left, before[0].left);
    }
}

}  // namespace

// The condensed export against the ragged one for the same distances: the
// same children and heights, bit for bit, for every method code, with
// ties and NaN, at 1, 2 and 7 threads (the copy is split from 1024 items).
namespace {

struct TreeTables {
    std::vector<std::array<int, 2>> rows;
    std::vector<double> heights;
    int result;
};

// Allocates output tables for n items, runs the given export on them and keeps its return value.
// There is always at least one row, so the first entry can be read even for n of 0 or 1.
template <class Call>
TreeTables tables_of(int n, Call call) {
    TreeTables t{std::vector<std::array<int, 2>>(static_cast<std::size_t>(std::max(n - 1, 1)),
                                                 {-99, -99}),
                 std::vector<double>(static_cast<std::size_t>(std::max(n - 1, 1)), -1.0), 0};
    std::vector<int*> children;
    for (auto& row : t.rows) children.push_back(row.data());
    t.result = call(children.data(), t.heights.data());
    return t;
}

// scipy's order, written from the definition: (i, j), i < j, row by row.
std::vector<double> condensed_of(const Matrix& d) {
    // For four items the order is d01, d02, d03, d12, d13, d23, followed by the extra zero.
    std::vector<double> flat;
    for (std::size_t i = 0; i < d.size(); ++i)
        for (std::size_t j = i + 1; j < d.size(); ++j) flat.push_back(d[i][j]);
    flat.push_back(0.0);  // non-empty for n < 2
    return flat;
}

// Children must match in order as well, unlike in the comparison with CLibTreefromdistances.
// Heights are compared by bits because a NaN height would never equal itself under ==.
void expect_same_tables(const TreeTables& a, const TreeTables& b) {
    ASSERT_EQ(a.result, b.result);
    for (std::size_t k = 0; k < a.rows.size(); ++k) {
        EXPECT_EQ(a.rows[k], b.rows[k]) << "node " << k;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.heights[k]),
                  std::bit_cast<std::uint64_t>(b.heights[k])) << "node " << k;
    }
}

}  // namespace

TEST(LinkageRules, CondensedVectorGivesTheTreeOfTheRaggedMatrix) {
    std::mt19937 g(29);
    // Here nans counts draws, not distinct pairs: the same pair may be drawn twice. More than one
    // thread count is listed only for the cases above 1024 items.
    struct MatrixCase { int n; bool ties; int nans; std::vector<int> threads; };
    const MatrixCase cases[] = {
        {2, false, 0, {1}}, {3, true, 0, {1}}, {45, false, 0, {1}}, {70, true, 0, {1}},
        {30, false, 4, {1}}, {25, true, 1, {1}}, {1100, true, 0, {1, 2, 7}},
        {1030, false, 9, {1, 7}},
    };
    for (const MatrixCase& c : cases) {
        Matrix d = random_matrix(c.n, g, c.ties);
        for (int k = 0; k < c.nans; ++k) {
            // The row i is drawn from 1 to n - 1 and the column j from 0 to i - 1, so the diagonal
            // is never hit.
            const int i = 1 + static_cast<int>(g() % static_cast<unsigned>(c.n - 1));
            const int j = static_cast<int>(g() % static_cast<unsigned>(i));
            // Both halves must be set, since Triangle reads the lower one and condensed_of the
            // upper one.
            d[i][j] = d[j][i] = std::numeric_limits<double>::quiet_NaN();
        }
        // Both forms are built once per case and shared by all methods and thread counts, so the
        // comparison relies on the exports leaving their input unchanged.
        Triangle t(d);
        const std::vector<double> flat = condensed_of(d);
        for (char method : {'s', 'm', 'a', 'q', 'c', 'd', 'w', 'W', 'C', 'D'}) {
            for (int threads : c.threads) {
                SCOPED_TRACE(testing::Message() << method << " n " << c.n << " threads "
                                                << threads << " nans " << c.nans);
                CLibSetthreads(threads);
                const TreeTables from_rows = tables_of(c.n, [&](int** ch, double* h) {
                    return CLibLinkagetreefromdistances(c.n, t.pointers.data(), method, ch, h);
                });
                const TreeTables from_flat = tables_of(c.n, [&](int** ch, double* h) {
                    return CLibLinkagetreefromcondensed(c.n, flat.data(), method, ch, h);
                });
                CLibSetthreads(1);
                // Needed besides the table comparison: two refusals would return equal zeros and
                // equal untouched tables.
                EXPECT_EQ(from_flat.result, 1);
                expect_same_tables(from_flat, from_rows);
            }
        }
    }
    // Refusals as for the ragged export, the tables untouched.
    const std::vector<double> flat = condensed_of(random_matrix(4, g, false));
    // The first two pairs have a valid size but an unknown method code, the other two a known code
    // but fewer than two items.
    for (auto [n, method] : {std::pair{4, 'z'}, std::pair{4, 'x'}, std::pair{1, 'a'},
                             std::pair{0, 'm'}}) {
        // The tables are sized for four items whatever n is passed. A tree of four has children
        // from -2 to 3, so -99 cannot be mistaken for a result.
        const TreeTables refused = tables_of(4, [&](int** ch, double* h) {
            return CLibLinkagetreefromcondensed(n, flat.data(), static_cast<char>(method), ch, h);
        });
        EXPECT_EQ(refused.result, 0) << n << " " << method;
        EXPECT_EQ(refused.rows[0][0], -99);
        EXPECT_EQ(refused.heights[0], -1.0);
    }
}
