/*
 * Calls the CLib exports the way a host does and judges what comes back: a check returns an empty
 * string when the call kept its rules, or one line about the first rule it broke. The usual path
 * is to fill the outputs with marker values, copy what must survive, make the call, store the raw
 * outputs in the shared last_outputs, decide from the arguments whether the call had to be
 * accepted, and compare. A refused call must leave the markers alone; an accepted one is held
 * against properties of the result, a plain recomputation or another export. Exports that take
 * adjust options change the data in place, so recomputation must follow the call, and follow-up
 * calls pass options of zeros.
 */
#include "checked_calls.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "lacuna.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/measure_codes.h"
#include "numeric/random.h"
#include "tree/build_tree.h"
#include "tree/linkage_rule.h"
#include "tree/similarity_distances.h"

namespace reliability {
namespace {

// Formats like printf into a fixed buffer. vsnprintf writes at most 511 characters and a
// terminator, so a longer message is cut short instead of running past the end. Callers print the
// doubles they compare bit for bit with %.17g, because 17 significant digits are enough to show
// two finite doubles that differ in the last bit as different text.
std::string say(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Equality here is equality of the bytes that append_to produces, not operator== on the elements.
// The checks use it to compare an array with the copy taken before a call, so one changed entry
// anywhere is enough to make the two differ.
template <class T>
bool same(const HostArray<T>& a, const HostArray<T>& b) {
    Bytes x, y;
    a.append_to(x);
    b.append_to(y);
    return x == y;
}
template <class T>
bool same(const HostMatrix<T>& a, const HostMatrix<T>& b) {
    Bytes x, y;
    a.append_to(x);
    b.append_to(y);
    return x == y;
}

bool same(const HostTriangle& a, const HostTriangle& b) {
    Bytes x, y;
    a.append_to(x);
    b.append_to(y);
    return x == y;
}

// Compares the stored representation, which is stricter than == in one way and looser in another:
// 0.0 and -0.0 differ although they compare equal, and a NaN matches a NaN with the same bits
// although NaN == NaN is false. Checks that want "this export computed exactly the same thing"
// rely on both properties.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A given start (passes 0, K at least 1) is usable when every item has a
// cluster 0 .. K-1 and every cluster an item; random starts need none.
bool start_usable(int passes, int cluster_count, const HostArray<int>& ids, int n) {
    // With passes other than 0 or K below 1 the ids are not looked at and the answer is true, so
    // callers have to test K on their own. The K test also keeps a negative count from being
    // turned into a huge vector size.
    bool usable = true;
    if (passes == 0 && cluster_count >= 1) {
        std::vector<int> sizes(static_cast<std::size_t>(cluster_count), 0);
        for (int i = 0; i < n; ++i) {
            // An id out of range is noted but not counted, since it would index outside sizes. The
            // loop goes on because the answer is already settled as false.
            if (ids[i] < 0 || ids[i] >= cluster_count) {
                usable = false;
            } else {
                ++sizes[static_cast<std::size_t>(ids[i])];
            }
        }
        // Finds clusters nobody starts in. With K = 3 and ids {0, 0, 2} the sizes are {2, 0, 1},
        // so the start is not usable although each id is in range.
        for (int size : sizes) usable = usable && size > 0;
    }
    return usable;
}

// A k-medoids solution as the host receives it: every item names a medoid
// that is its own medoid and a cluster number, and the two describe one
// partition.
std::string check_medoid_labels(const HostArray<int>& ids, const HostArray<int>& numbers,
                                int n, int cluster_count) {
    // The ranges of the whole array are verified before the next loop, because that loop reads
    // ids[ids[i]], where the inner value may point at an item that comes later. Merging the two
    // loops would allow a read outside the array.
    for (int i = 0; i < n; ++i) {
        if (ids[i] < 0 || ids[i] >= n) return say("item %d has medoid %d of %d items", i, ids[i], n);
        if (numbers[i] < 0 || numbers[i] >= cluster_count) {
            return say("item %d has cluster number %d of %d", i, numbers[i], cluster_count);
        }
    }
    for (int i = 0; i < n; ++i) {
        // A medoid is an item whose own entry names itself. With ids {2, 2, 2, 3} the items 2 and
        // 3 are medoids; ids {1, 2, 2} fail at item 0, because its medoid 1 belongs to medoid 2.
        if (ids[ids[i]] != ids[i]) {
            return say("item %d has medoid %d, which belongs to medoid %d", i, ids[i], ids[ids[i]]);
        }
        // Compares the two labellings pair by pair, so cluster numbers may come in whatever order
        // the export gives them. For ids {2, 2, 2, 3} the numbers {0, 0, 0, 1} and {1, 1, 1, 0}
        // both pass, while {0, 1, 0, 1} fails at items 0 and 1, which share a medoid but not a
        // number. The cost grows with the square of n.
        for (int j = 0; j < i; ++j) {
            if ((ids[i] == ids[j]) != (numbers[i] == numbers[j])) {
                return say("items %d and %d: medoids (%d, %d) and cluster numbers (%d, %d) "
                           "describe different partitions",
                           j, i, ids[j], ids[i], numbers[j], numbers[i]);
            }
        }
    }
    return {};
}


// A tree export's two tables for `nodes` joins, filled with markers before
// the call, with copies of them, so that a refusal that writes shows.
struct MarkedTreeTables {
    // Takes the number of joins, one less than the number of items, and callers clamp it to 0 when
    // there are fewer than two items. The tables are then empty and a refusal has nothing to
    // overwrite.
    explicit MarkedTreeTables(int nodes)
        : children(nodes, 2, -17), heights(static_cast<std::size_t>(nodes), -3.75),
          children_before(children), heights_before(heights) {}

    // The declaration order matters: members are initialised in this order whatever the
    // initialiser list says, and the two copies read children and heights. Moving a copy above its
    // source would make it copy an object that does not exist yet.
    HostMatrix<int> children;
    HostArray<double> heights;
    const HostMatrix<int> children_before;
    const HostArray<double> heights_before;
};

// The result of a tree export against whether it builds: 1 when it does, 0
// with both tables untouched when it does not.
std::string tree_result_problem(int result, bool builds, const MarkedTreeTables& tables) {
    // Judges the return value first and the contents second. The tables are compared with their
    // copies just for calls that must refuse; when a tree is built their contents are left to
    // tree_shape_problem and the checks after it.
    if (result != (builds ? 1 : 0)) return say("returned %d, expected %d", result, builds ? 1 : 0);
    if (!builds && (!same(tables.children, tables.children_before) ||
                    !same(tables.heights, tables.heights_before))) {
        return "returned 0 but wrote into the tables";
    }
    return {};
}

// The tables of the exports that hand out the tree as built: every item
// and every node but the root a child exactly once, nodes referring only to
// earlier nodes.
std::string tree_shape_problem(const HostMatrix<int>& children, int item_count) {
    // Expects a table that belongs to a successful build, so item_count is at least 2 and the
    // vectors below have sensible sizes. It counts how often each item and node appears as a
    // child; right counts together with the rule that nodes point backwards mean that the table is
    // one tree holding all items.
    const int nodes = item_count - 1;
    std::vector<int> item_uses(static_cast<std::size_t>(item_count), 0);
    std::vector<int> node_uses(static_cast<std::size_t>(nodes), 0);
    for (int k = 0; k < nodes; ++k) {
        for (int side = 0; side < 2; ++side) {
            const int child = children[k][side];
            if (child >= item_count) return say("node %d has item child %d of %d", k, child, item_count);
            if (child >= 0) {
                ++item_uses[static_cast<std::size_t>(child)];
            } else {
                // Negative children are nodes, shifted by one so that node 0 can be told from item
                // 0: -1 is node 0 and -3 is node 2. The negation is done in long long because
                // negating the smallest int would overflow.
                const long long index = -static_cast<long long>(child) - 1;
                // Besides forbidding references to itself and to later nodes, this keeps index
                // below the size of node_uses, so it has to stay in front of the increment.
                if (index >= k) return say("node %d refers to node %lld, not an earlier one", k, index);
                ++node_uses[static_cast<std::size_t>(index)];
            }
        }
    }
    for (int i = 0; i < item_count; ++i) {
        if (item_uses[static_cast<std::size_t>(i)] != 1) {
            return say("item %d is a child %d times", i, item_uses[static_cast<std::size_t>(i)]);
        }
    }
    for (int k = 0; k < nodes; ++k) {
        // The last node is the root and is nobody's child. For three items with nodes (0, 1) and
        // (-1, 2), each item is used once, node 0 once and node 1 not at all, which passes.
        const int expected = k == nodes - 1 ? 0 : 1;
        if (node_uses[static_cast<std::size_t>(k)] != expected) {
            return say("node %d is a child %d times", k, node_uses[static_cast<std::size_t>(k)]);
        }
    }
    return {};
}

// The tables against build_tree's nodes, bit for bit.
std::string tables_against_tree(const HostMatrix<int>& children, const HostArray<double>& distances,
                                const lacuna::Tree& tree, std::size_t nodes) {
    // An empty tree or one of another size is caught before indexing, since tree[k] below assumes
    // the same number of nodes as the table. The children are compared with their signs and sides,
    // so a node (1, 0) does not match a node (0, 1).
    if (!tree || tree.size() != nodes) return "the tree could not be rebuilt with the same arguments";
    for (std::size_t k = 0; k < nodes; ++k) {
        if (children[k][0] != tree[k].left || children[k][1] != tree[k].right ||
            !same_bits(distances[k], tree[k].distance)) {
            return say("node %zu is (%d, %d, %.17g), the tree's is (%d, %d, %.17g)", k,
                       children[k][0], children[k][1], distances[k], tree[k].left,
                       tree[k].right, tree[k].distance);
        }
    }
    return {};
}

// Keeps the outputs of the call just made in last_outputs.
template <class T>
void record_one(const T& value) {
    // Numbers are stored as their object bytes, so NaN values and the sign of zero are kept;
    // arrays and matrices write themselves through append_to.
    if constexpr (std::is_arithmetic_v<T>) {
        auto bytes = reinterpret_cast<const unsigned char*>(&value);
        last_outputs.insert(last_outputs.end(), bytes, bytes + sizeof value);
    } else {
        value.append_to(last_outputs);
    }
}
template <class... T>
void record(const T&... outputs) {
    // Old contents are dropped first, so last_outputs describes one call at a time. The fold over
    // the comma operator runs from left to right, which makes the order of the arguments the
    // layout of the bytes; check_pam depends on that when it compares two recordings.
    last_outputs.clear();
    (record_one(outputs), ...);
}

// Value of item i, feature k.
double value(const DataInput& in, int transpose, int item, int feature) {
    // transpose 0 makes the rows the items and the columns the features; another value swaps the
    // two. Going through this helper and the one for the mask lets the checks loop over items and
    // features without caring about the layout.
    return transpose == 0 ? in.data[item][feature] : in.data[feature][item];
}
bool present(const DataInput& in, int transpose, int item, int feature) {
    return (transpose == 0 ? in.mask[item][feature] : in.mask[feature][item]) != 0;
}

// Stops at the terminator before comparing it, so a code of '\0' matches nothing. A strchr call
// would find the terminator and accept that code.
bool codes_one_of(char code, const char* codes) {
    for (const char* c = codes; *c != '\0'; ++c) {
        if (*c == code) return true;
    }
    return false;
}


// Pearson and absolute Pearson subtract to get their spreads: over a single
// common feature a spread that is 0 in exact arithmetic can round to a tiny
// positive number, and the correlation is then a ratio of rounding errors,
// so their distances have no bounds.  The other measures are >= 0 (up to
// rounding) on moderate data.
bool bounded_metric(char metric) { return metric != 'c' && metric != 'a'; }

// Weights written by the weight calculation lie in (0, 1] when nothing can
// overflow: moderate data and feature weights, a cutoff not tiny, a
// finite non-negative exponent.
bool item_weight_bounds_hold(const DataInput& in, const HostArray<double>& feature_weights,
                             int transpose, char metric, double cutoff, double exponent) {
    // A false result does not mean that something is wrong; it tells check_item_weights to skip
    // the range test because nothing can be promised for such input. NaN and infinite cutoffs or
    // exponents end up there through isfinite.
    return bounded_metric(metric) && in.moderate() &&
           moderate_weights(feature_weights, in.feature_count(transpose)) &&
           std::isfinite(cutoff) && cutoff >= 1e-3 && cutoff <= 1e6 &&
           std::isfinite(exponent) && exponent >= 0.0 && exponent <= 50.0;
}

// The same host array carries feature weights into the weight calculation and item weights out of
// it, so it can be longer than the number of items. Entries from item_count on must keep their
// bits; the entries before that are tested just when bounds_hold says the range can be promised.
std::string check_item_weights(const HostArray<double>& before, const HostArray<double>& after,
                               int item_count, bool bounds_hold) {
    for (std::size_t i = static_cast<std::size_t>(item_count); i < after.size(); ++i) {
        if (!same_bits(before[i], after[i])) {
            return say("weight entry %zu past the %d items was changed", i, item_count);
        }
    }
    if (bounds_hold) {
        for (int i = 0; i < item_count; ++i) {
            // The condition is written as a negated "in range", so a NaN weight fails it. Testing
            // for <= 0 or > 1 instead would let NaN through, as both comparisons are false for it.
            if (!(after[i] > 0.0 && after[i] <= 1.0)) {
                return say("item weight %d is %.17g, outside (0, 1]", i, after[i]);
            }
        }
    }
    return {};
}

// The tree of the ten's trees built directly from the data as the export
// saw it; empty when none was built.
lacuna::Tree direct_tree(const DataInput& in, const double* weights, int transpose,
                         char metric, char method) {
    // Has to run after the export under test, because the export adjusts the data in place and
    // this call passes no adjustments. For a method without a linkage the tree stays empty, and
    // callers notice a failed build by testing the tree, not a return value.
    lacuna::Tree tree;
    const auto linkage = lacuna::linkage_method_of(method);
    if (linkage) {
        lacuna::build_tree(in.rows, in.columns, in.data.get(), in.mask.get(), weights,
                           transpose, lacuna::original_measure_code(metric), *linkage, tree);
    }
    return tree;
}

}  // namespace

// Shared by the checks: record overwrites it after the call under test and before the verdict, so
// the outputs are there even when the check returns a problem. Follow-up calls made for comparison
// are not recorded, except in check_pam, which runs another check and then puts its own recording
// back.
Bytes last_outputs;

// Looks at present values alone, so a hole may hold anything. The bound leaves room for squaring:
// 1e150 squared is 1e300, still below the largest double of about 1.8e308. The negated comparison
// makes NaN and infinity count as not moderate.
bool DataInput::moderate() const {
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (mask[r][c] != 0 && !(std::fabs(data[r][c]) <= 1e150)) return false;
        }
    }
    return true;
}

// Examines at most count entries and stops at the end of a shorter array. Negative, NaN and
// infinite weights make the answer false, which lets callers rule out negative distances that come
// from the weights.
bool moderate_weights(const HostArray<double>& weights, int count) {
    for (int k = 0; k < count && static_cast<std::size_t>(k) < weights.size(); ++k) {
        if (!(weights[k] >= 0.0 && weights[k] <= 1e6)) return false;
    }
    return true;
}

// Judges just the return value, as this export hands no matrix back to its caller. Two items are
// needed for a distance, so with transpose 0 a table of one row must give 0 and a table of two
// rows 1. The adjusted mask is recorded along with the result.
std::string check_distancematrix(DataInput& in, HostArray<double>& weights, char metric,
                                 int transpose) {
    int result = CLibDistancematrix(in.rows, in.columns, in.data.get(), in.mask.get(),
                                    weights.get(), metric, transpose, &in.row_adjust,
                                    &in.column_adjust);
    record(result, in.mask);
    int expected = in.item_count(transpose) >= 2 ? 1 : 0;
    if (result != expected) return say("returned %d, expected %d", result, expected);
    return {};
}

// Success is expected for whatever arguments come in; a strange cutoff or exponent changes the
// weights but not the return value. What is then demanded of the weights depends on how tame the
// input was.
std::string check_calculate_weights(DataInput& in, HostArray<double>& weights, int transpose,
                                    char metric, double cutoff, double exponent) {
    // The copy is needed because the call replaces the feature weights with item weights in the
    // same array. The bounds depend on the feature weights that went in, and the entries past the
    // items are compared with them too.
    const HostArray<double> before = weights;
    int result = CLibCalculate_weights(in.rows, in.columns, in.data.get(), in.mask.get(),
                                       weights.get(), transpose, metric, cutoff, exponent,
                                       &in.row_adjust, &in.column_adjust);
    record(result, weights, in.mask);
    if (result != 1) return say("returned %d, expected 1", result);
    int n = in.item_count(transpose);
    std::string problem = check_item_weights(
        before, weights, n, item_weight_bounds_hold(in, before, transpose, metric, cutoff, exponent));
    if (!problem.empty()) return problem;
    // Without a positive cutoff no neighbour counts (distances of the two
    // difference measures are never negative).
    if (!(cutoff > 0.0) && in.moderate() && moderate_weights(before, in.feature_count(transpose)) &&
        (metric == 'e' || metric == 'b')) {
        for (int i = 0; i < n; ++i) {
            if (weights[i] != 1.0) return say("cutoff %g: weight %d is %.17g, not 1", cutoff, i, weights[i]);
        }
    }
    return {};
}

std::string check_clustercentroids(DataInput& in, int cluster_count, HostArray<int>& ids,
                                   int transpose, char method) {
    // The clamped count sizes the outputs, while the export still gets the raw cluster_count, so
    // that a zero or negative K reaches it without the host allocation failing first.
    const int k = cluster_count > 0 ? cluster_count : 0;
    // Centroids are laid out like the data: with transpose 0 they are K rows by columns, otherwise
    // rows by K columns. For a 5 x 3 table and K = 2 that is 2 x 3 or 5 x 2.
    const int out_rows = transpose == 0 ? k : in.rows;
    const int out_columns = transpose == 0 ? in.columns : k;
    HostMatrix<double> centroids(out_rows, out_columns, -4.25);
    HostMatrix<int> centroid_mask(out_rows, out_columns, -9);
    const HostMatrix<double> centroids_before = centroids;
    const HostMatrix<int> mask_before = centroid_mask;

    int result = CLibGetclustercentroids(cluster_count, in.rows, in.columns, in.data.get(),
                                         in.mask.get(), ids.get(), centroids.get(),
                                         centroid_mask.get(), transpose, method,
                                         &in.row_adjust, &in.column_adjust);
    record(result, centroids, centroid_mask, in.mask);
    const int n = in.item_count(transpose);
    const int features = in.feature_count(transpose);
    bool ids_valid = true;
    // One id outside 0 .. K-1 makes the whole call a refusal. With K of 0 or less no id can be in
    // range, so that case needs no test of its own as long as there are items.
    for (int i = 0; i < n; ++i) ids_valid = ids_valid && ids[i] >= 0 && ids[i] < cluster_count;
    const int expected = (method == 'a' || method == 'm') && ids_valid ? 1 : 0;
    if (result != expected) return say("returned %d, expected %d", result, expected);
    if (result == 0) {
        if (!same(centroids, centroids_before) || !same(centroid_mask, mask_before)) {
            return "returned 0 but wrote into the outputs";
        }
        return {};
    }
    for (int j = 0; j < k; ++j) {
        for (int f = 0; f < features; ++f) {
            // Mean and median both lie between the smallest and largest member, so this one range
            // serves methods 'a' and 'm' without recomputing either. For members 2, 4 and 9 the
            // mean is 5 and the median 4, both inside [2, 9].
            double low = INFINITY, high = -INFINITY;
            int count = 0;
            bool finite = true;
            for (int i = 0; i < n; ++i) {
                if (ids[i] != j || !present(in, transpose, i, f)) continue;
                double v = value(in, transpose, i, f);
                finite = finite && std::isfinite(v);
                low = std::min(low, v);
                high = std::max(high, v);
                ++count;
            }
            double c = transpose == 0 ? centroids[j][f] : centroids[f][j];
            int m = transpose == 0 ? centroid_mask[j][f] : centroid_mask[f][j];
            if (count == 0) {
                // A cluster without a present value for a feature must give mask 0 and a positive
                // zero; a leftover marker of -4.25 or a -0.0 fails the bit comparison.
                if (m != 0 || !same_bits(c, 0.0)) {
                    return say("cluster %d feature %d has no value but centroid %.17g mask %d",
                               j, f, c, m);
                }
                continue;
            }
            if (m != 1) return say("cluster %d feature %d has values but mask %d", j, f, m);
            // Range checks are limited to tame input, since a sum over huge values could overflow
            // to infinity. The slack covers rounding: with 9 as the largest magnitude the centroid
            // may lie 9e-12 outside the range.
            if (finite && in.moderate()) {
                double slack = 1e-12 * std::max(std::fabs(low), std::fabs(high));
                if (!(c >= low - slack && c <= high + slack)) {
                    return say("cluster %d feature %d: centroid %.17g outside [%.17g, %.17g]",
                               j, f, c, low, high);
                }
            }
        }
    }
    return {};
}

// A k-means or k-medians result: cluster numbers in range, every cluster
// used (`nonempty`), a total that fits the data.
std::string check_partition(DataInput& in, const HostArray<int>& ids, int n, int cluster_count,
                            bool nonempty, const HostArray<double>& weights, int transpose,
                            char metric, double error) {
    // Callers get here after ruling out K below 1, so the size is valid. Each id is range-tested
    // before it indexes sizes.
    std::vector<int> sizes(static_cast<std::size_t>(cluster_count), 0);
    for (int i = 0; i < n; ++i) {
        if (ids[i] < 0 || ids[i] >= cluster_count) {
            return say("item %d has cluster number %d of %d", i, ids[i], cluster_count);
        }
        ++sizes[static_cast<std::size_t>(ids[i])];
    }
    // Callers pass false for nonempty when the clustering began from an assignment given by the
    // host, where an empty cluster is not held against the result.
    if (nonempty) {
        for (int j = 0; j < cluster_count; ++j) {
            if (sizes[static_cast<std::size_t>(j)] == 0) return say("cluster %d is empty", j);
        }
    }
    // The error is judged only where the measure, the data and the weights leave no room for
    // overflow. A total slightly below zero, down to -1e-9, is put down to rounding; NaN and
    // infinity fail.
    if (bounded_metric(metric) && in.moderate() &&
        moderate_weights(weights, in.feature_count(transpose)) &&
        !(std::isfinite(error) && error >= -1e-9)) {
        return say("metric '%c': error %.17g on moderate data", metric, error);
    }
    return {};
}

// The export has no return value, so success is read from found: 0 means refused with nothing
// written, and a positive number means that ids and error are valid. Which of the two is right is
// worked out from K, the number of items and, for passes 0, the ids passed in.
std::string check_kcluster(DataInput& in, int cluster_count, HostArray<double>& weights,
                           int transpose, int passes, char method, char metric,
                           HostArray<int>& ids) {
    // With passes 0 the ids are input and output at once. The start has to be judged from this
    // copy, since the array holds the result after the call.
    const HostArray<int> ids_before = ids;
    double error = -123.5;
    int found = -999;
    CLibKcluster(cluster_count, in.rows, in.columns, in.data.get(), in.mask.get(),
                 weights.get(), transpose, passes, method, metric, ids.get(), &in.row_adjust,
                 &in.column_adjust, &error, &found);
    record(ids, error, found, in.mask);
    const int n = in.item_count(transpose);
    bool start_valid = true;
    if (passes == 0) {
        for (int i = 0; i < n; ++i) {
            start_valid = start_valid && ids_before[i] >= 0 && ids_before[i] < cluster_count;
        }
    }
    // Unlike the k-medoids checks, this does not ask that a given start use each cluster; ids in
    // range are enough, and the test for empty clusters is turned off for passes 0 further down.
    if (cluster_count < 1 || n < cluster_count || !start_valid) {
        if (found != 0) return say("found %d, expected 0 (K %d, N %d)", found, cluster_count, n);
        if (!same(ids, ids_before) || !same_bits(error, -123.5)) {
            return "found 0 but cluster_ids or error were written";
        }
        return {};
    }
    // found cannot exceed the number of runs: passes 10 allows 1 .. 10, while passes 0, 1 or a
    // negative number stand for a single run.
    const int most = passes > 1 ? passes : 1;
    if (found < 1 || found > most) return say("found %d, expected 1 .. %d", found, most);
    return check_partition(in, ids, n, cluster_count, passes != 0, weights, transpose, metric,
                           error);
}

namespace {

// Every centroid has a value present (the shape as the data's orientation
// gives it).
bool centroids_present(const HostMatrix<int>& centroid_mask, int cluster_count, int features,
                       int transpose) {
    // The answer is true for K of 0 or less because there is nothing to look at, so callers test K
    // first. With no features it is false for a positive K. Centroids have the orientation of the
    // data, hence the swapped indices when transpose is not 0.
    for (int j = 0; j < cluster_count; ++j) {
        bool any = false;
        for (int f = 0; f < features && !any; ++f) {
            any = (transpose == 0 ? centroid_mask[j][f] : centroid_mask[f][j]) != 0;
        }
        if (!any) return false;
    }
    return true;
}

}  // namespace

// Follows check_kcluster with more ways to refuse: method, metric and start codes are validated as
// well, and what the start needs depends on its code. 'a' with passes 0 reads the ids, 'c' reads
// the centroids, and 'p' asks for nothing beyond the common conditions.
std::string check_kclusterstart(DataInput& in, int cluster_count, HostArray<double>& weights,
                                int transpose, int passes, char method, char metric,
                                char start, int single_moves, HostMatrix<double>& centroids,
                                HostMatrix<int>& centroid_mask, HostArray<int>& ids) {
    const HostArray<int> ids_before = ids;
    const HostMatrix<double> data_before = in.data;
    const HostMatrix<int> mask_before = in.mask;
    double error = -123.5;
    int found = -999;
    CLibKclusterstart(cluster_count, in.rows, in.columns, in.data.get(), in.mask.get(),
                      weights.get(), transpose, passes, method, metric, start, single_moves,
                      centroids.get(),
                      centroid_mask.get(), ids.get(), &in.row_adjust, &in.column_adjust,
                      &error, &found);
    record(ids, error, found, in.mask);
    const int n = in.item_count(transpose);
    bool valid = (method == 'a' || method == 'm') && lacuna::is_measure_code(metric) &&
                 (start == 'a' || start == 'p' || start == 'c') && cluster_count >= 1 &&
                 n >= cluster_count;
    if (valid && start == 'a' && passes == 0) {
        for (int i = 0; i < n; ++i) valid = valid && ids_before[i] >= 0 && ids_before[i] < cluster_count;
    }
    // The test of valid comes first on purpose: it guarantees a positive K that fits the data
    // before the centroid mask is read.
    if (valid && start == 'c') {
        valid = centroids_present(centroid_mask, cluster_count, in.feature_count(transpose),
                                  transpose);
    }
    if (!valid) {
        if (found != 0) return say("found %d, expected 0 (start '%c', K %d, N %d)", found,
                                   start, cluster_count, n);
        // The mask is part of the comparison because the export can adjust data and mask in place.
        // A refusal has to come before that, or the host would be left with changed input and no
        // result.
        if (!same(ids, ids_before) || !same_bits(error, -123.5) || !same(in.mask, mask_before)) {
            return "found 0 but cluster_ids, error or the mask were written";
        }
        return {};
    }
    // Given centroids fix the outcome of the start, so 'c' counts as one run whatever passes says;
    // the other starts allow up to passes runs.
    const int most = start == 'c' ? 1 : (passes > 1 ? passes : 1);
    if (found < 1 || found > most) return say("found %d, expected 1 .. %d", found, most);
    return check_partition(in, ids, n, cluster_count, !(start == 'a' && passes == 0), weights,
                           transpose, metric, error);
}

// CLibNearestcentroidsums's outputs on valid arguments: without current
// clusters CLibNearestcentroids's bits; with them, each item kept unless a
// table entry is strictly below its own (then the first of the least); the
// sums in item order, their counts and the member counts.
std::string check_one_step(const DataInput& in, int transpose, int k,
                           const HostMatrix<double>& table, const HostArray<int>* current,
                           int result, const HostArray<int>& ids, const HostArray<double>& nearest,
                           const HostMatrix<double>& sums, const HostMatrix<int>& counts,
                           const HostArray<int>& members) {
    // Verifies assignment and sums separately. The sums are recomputed from the ids the export
    // returned, not from the expected ones, so a wrong assignment is reported as such by the first
    // loop and not as a wrong sum.
    const int n = in.item_count(transpose);
    const int features = in.feature_count(transpose);
    if (result != 1) return say("the step export returned %d, expected 1", result);
    for (int i = 0; i < n; ++i) {
        // Without current clusters there is no rule about staying put to verify, and
        // check_step_outputs has already compared those ids and distances with
        // CLibNearestcentroids.
        if (current == nullptr) continue;
        const int own = (*current)[i];
        int want = own;
        // Starting from the item's own entry makes ties favour the current cluster. With row {1.5,
        // 1.5} and own cluster 1 the item stays in 1; with row {3.0, 1.5, 1.5} and own cluster 0
        // it moves to 1, the first of the least. If the own entry is NaN, the comparisons are
        // false and the item stays.
        double least = table[i][own];
        for (int j = 0; j < k; ++j) {
            if (least > table[i][j]) least = table[i][j];
        }
        if (least < table[i][own]) {
            // The search ends for certain, since least was copied from an entry of this row and so
            // has the bits of at least one of them.
            want = 0;
            while (!same_bits(table[i][want], least)) ++want;
        }
        if (ids[i] != want) return say("step: item %d went to %d, expected %d", i, ids[i], want);
        if (!same_bits(nearest[i], table[i][want])) return say("step: item %d distance", i);
    }
    for (int c = 0; c < k; ++c) {
        int member_count = 0;
        for (int i = 0; i < n; ++i) member_count += ids[i] == c;
        if (members[c] != member_count) return say("cluster %d: %d members", c, members[c]);
        for (int f = 0; f < features; ++f) {
            // Floating-point addition depends on the order: (1e16 + 1) - 1e16 gives 0, while (1e16
            // - 1e16) + 1 gives 1. Adding in item order is therefore part of what the export must
            // do for the bits to agree. A cluster without present values must hold a positive zero
            // and count 0.
            double sum = 0.0;
            int count = 0;
            for (int i = 0; i < n; ++i) {
                const bool present =
                    (transpose == 0 ? in.mask[i][f] : in.mask[f][i]) != 0;
                if (ids[i] != c || !present) continue;
                sum += value(in, transpose, i, f);
                ++count;
            }
            const double got = transpose == 0 ? sums[c][f] : sums[f][c];
            const int got_count = transpose == 0 ? counts[c][f] : counts[f][c];
            // Two NaN sums are accepted whatever their bits, because the sign and payload of a NaN
            // can depend on how the addition was carried out.
            if (!same_bits(got, sum) && !(std::isnan(got) && std::isnan(sum))) {
                return say("cluster %d feature %d: sum %.17g, in item order %.17g", c, f, got,
                           sum);
            }
            if (got_count != count) return say("cluster %d feature %d: count %d", c, f, got_count);
        }
    }
    return {};
}

std::string check_step_outputs(const DataInput& in, int transpose, int k,
                               const HostArray<int>& labels, const HostArray<double>& nearest,
                               const HostMatrix<double>& table, const HostArray<int>& current,
                               int result0, const HostArray<int>& ids0,
                               const HostArray<double>& nearest0, const HostMatrix<double>& sums0,
                               const HostMatrix<int>& counts0, const HostArray<int>& members0,
                               int result1, const HostArray<int>& ids1,
                               const HostArray<double>& nearest1, const HostMatrix<double>& sums1,
                               const HostMatrix<int>& counts1, const HostArray<int>& members1) {
    // Without current clusters the step export must reproduce the plain nearest-centroid call bit
    // for bit. This comes first because check_one_step skips the assignment when it is handed no
    // current clusters.
    if (!same(ids0, labels) || !same(nearest0, nearest)) {
        return "the step export's nearest centroids differ from CLibNearestcentroids's";
    }
    if (std::string bad = check_one_step(in, transpose, k, table, nullptr, result0, ids0,
                                         nearest0, sums0, counts0, members0);
        !bad.empty()) {
        return bad;
    }
    return check_one_step(in, transpose, k, table, &current, result1, ids1, nearest1, sums1,
                          counts1, members1);
}

// Runs three exports on the same centroids and plays them against each other: the nearest centroid
// per item, the full table of distances, and the combined step that also sums the members. The
// table acts as the reference, and labels, distances and the step's moves must follow from it.
std::string check_centroid_assignment(DataInput& in, HostArray<double>& weights, int transpose,
                                      char metric, int cluster_count,
                                      HostMatrix<double>& centroids,
                                      HostMatrix<int>& centroid_mask) {
    const int n = in.item_count(transpose);
    const int k = cluster_count > 0 ? cluster_count : 0;
    HostArray<int> labels(static_cast<std::size_t>(n > 0 ? n : 0), -5);
    HostArray<double> nearest(static_cast<std::size_t>(n > 0 ? n : 0), -123.5);
    HostMatrix<double> table(n > 0 ? n : 0, k, -123.5);
    const HostArray<int> labels_before = labels;
    const HostArray<double> nearest_before = nearest;
    const HostMatrix<double> table_before = table;
    // CLibNearestcentroids, CLibCentroiddistances and the two step calls take no adjust options,
    // so they see the same data and their results can be compared directly.
    const int one = CLibNearestcentroids(in.rows, in.columns, in.data.get(), in.mask.get(),
                                         weights.get(), transpose, metric, cluster_count,
                                         centroids.get(), centroid_mask.get(), labels.get(),
                                         nearest.get());
    const int all = CLibCentroiddistances(in.rows, in.columns, in.data.get(), in.mask.get(),
                                          weights.get(), transpose, metric, cluster_count,
                                          centroids.get(), centroid_mask.get(), table.get());
    // The step export, without and with current clusters (i % k).
    const int features = in.feature_count(transpose);
    // The sums and counts have the shape of the centroids, K by features for transpose 0 and
    // features by K otherwise, with negative sizes clamped to 0.
    const int out_rows = transpose == 0 ? k : (features > 0 ? features : 0);
    const int out_columns = transpose == 0 ? (features > 0 ? features : 0) : k;
    struct StepOut {
        HostArray<int> ids;
        HostArray<double> nearest;
        HostMatrix<double> sums;
        HostMatrix<int> counts;
        HostArray<int> members;
        int result = -999;
    };
    HostArray<int> current(static_cast<std::size_t>(n > 0 ? n : 0), 0);
    // Spreads the items over the clusters without regard to distance, so that many have a reason
    // to move: with K = 3 five items start in 0, 1, 2, 0, 1. The test for K protects the remainder
    // from a division by zero.
    for (int i = 0; i < n; ++i) current[i] = k > 0 ? i % k : 0;
    StepOut steps[2];
    for (int with_current = 0; with_current < 2; ++with_current) {
        // Both rounds use fresh outputs filled with markers, so nothing from the call without
        // current clusters can pass for output of the call with them.
        StepOut& o = steps[with_current];
        o.ids = HostArray<int>(static_cast<std::size_t>(n > 0 ? n : 0), -5);
        o.nearest = HostArray<double>(static_cast<std::size_t>(n > 0 ? n : 0), -123.5);
        o.sums = HostMatrix<double>(out_rows, out_columns, -123.5);
        o.counts = HostMatrix<int>(out_rows, out_columns, -5);
        o.members = HostArray<int>(static_cast<std::size_t>(k), -5);
        o.result = CLibNearestcentroidsums(
            in.rows, in.columns, in.data.get(), in.mask.get(), weights.get(), transpose, metric,
            cluster_count, centroids.get(), centroid_mask.get(),
            with_current ? current.get() : nullptr, o.ids.get(), o.nearest.get(), o.sums.get(),
            o.counts.get(), o.members.get());
    }
    record(one, all, labels, nearest, table, steps[0].result, steps[0].ids, steps[0].nearest,
           steps[0].sums, steps[0].counts, steps[0].members, steps[1].result, steps[1].ids,
           steps[1].nearest, steps[1].sums, steps[1].counts, steps[1].members);
    // The number of items is not part of the condition: valid centroids with no items at all still
    // have to return 1. The K test precedes centroids_present, which would call an empty set of
    // centroids complete.
    const bool valid = lacuna::is_measure_code(metric) && cluster_count >= 1 &&
                       in.feature_count(transpose) >= 1 &&
                       centroids_present(centroid_mask, cluster_count,
                                         in.feature_count(transpose), transpose);
    if (!valid) {
        if (one != 0 || all != 0) return say("returned %d and %d, expected 0", one, all);
        if (!same(labels, labels_before) || !same(nearest, nearest_before) ||
            !same(table, table_before)) {
            return "refused but wrote";
        }
        for (const StepOut& o : steps) {
            if (o.result != 0) return say("the step export returned %d, expected 0", o.result);
            if (!same(o.ids, labels_before) || !same(o.nearest, nearest_before)) {
                return "the step export refused but wrote";
            }
        }
        return {};
    }
    if (one != 1 || all != 1) return say("returned %d and %d, expected 1", one, all);
    for (int i = 0; i < n; ++i) {
        if (labels[i] < 0 || labels[i] >= k) return say("item %d has centroid %d", i, labels[i]);
        // Ties the two exports together: the distance reported with a label must be the very bits
        // the table holds for that item and centroid.
        if (!same_bits(nearest[i], table[i][labels[i]])) {
            return say("item %d: nearest distance %.17g, table %.17g", i, nearest[i],
                       table[i][labels[i]]);
        }
        for (int j = 0; j < k; ++j) {
            const double d = table[i][j];
            const double own = nearest[i];
            // NaN counts as farther than any number, so a centroid with a real distance beats one
            // with NaN. Among equal distances the lowest index wins. For the row {NaN, 2, 2} the
            // label must be 1: centroid 0 is not closer, and 2 would be turned down because 1 is
            // an earlier tie.
            const bool closer = std::isnan(own) ? !std::isnan(d) : d < own;
            const bool earlier_tie = j < labels[i] && same_bits(d, own);
            if (closer || earlier_tie) {
                return say("item %d: centroid %d at %.17g is nearer than %d at %.17g", i, j, d,
                           labels[i], own);
            }
        }
    }
    return check_step_outputs(in, transpose, k, labels, nearest, table, current, steps[0].result,
                              steps[0].ids, steps[0].nearest, steps[0].sums, steps[0].counts,
                              steps[0].members, steps[1].result, steps[1].ids, steps[1].nearest,
                              steps[1].sums, steps[1].counts, steps[1].members);
}

// Three outcomes are told apart. Fewer than two items return 0 and leave found alone; enough items
// but an impossible K or start return 1 with found 0; otherwise found counts from 1 and the
// outputs are written. The ids name medoid items, while numbers holds cluster numbers from 0 to
// K-1.
std::string check_kmedoids(DataInput& in, int cluster_count, HostArray<double>& weights,
                           int transpose, int passes, char metric, HostArray<int>& ids) {
    const int n = in.item_count(transpose);
    HostArray<int> numbers(static_cast<std::size_t>(n > 0 ? n : 0), -55);
    const HostArray<int> ids_before = ids;
    const HostArray<int> numbers_before = numbers;
    double error = -123.5;
    int found = -999;
    int result = CLibKmedoids(cluster_count, in.rows, in.columns, in.data.get(), in.mask.get(),
                              weights.get(), transpose, passes, metric, ids.get(),
                              numbers.get(), &in.row_adjust, &in.column_adjust, &error, &found);
    record(result, ids, numbers, error, found, in.mask);
    auto untouched = [&] {
        return same(ids, ids_before) && same(numbers, numbers_before) && same_bits(error, -123.5);
    };
    // In this case found has to keep its marker of -999, which separates it from the refusals
    // further down, where found is set to 0.
    if (n < 2) {
        if (result != 0) return say("returned %d for %d items, expected 0", result, n);
        if (!untouched() || found != -999) return "returned 0 but wrote into the outputs";
        return {};
    }
    if (result != 1) return say("returned %d, expected 1", result);
    // Read from the copy, because a successful call has replaced the start by medoid item numbers.
    // Here a start with an empty cluster is refused, unlike in check_kcluster.
    const bool start_valid = start_usable(passes, cluster_count, ids_before, n);
    if (cluster_count < 1 || n < cluster_count || !start_valid) {
        if (found != 0) return say("found %d, expected 0 (K %d, N %d)", found, cluster_count, n);
        if (!untouched()) return "found 0 but the outputs were written";
        return {};
    }
    const int most = passes > 1 ? passes : 1;
    if (found < 1 || found > most) return say("found %d, expected 1 .. %d", found, most);
    if (std::string bad = check_medoid_labels(ids, numbers, n, cluster_count); !bad.empty()) {
        return bad;
    }
    if (bounded_metric(metric) && in.moderate() &&
        moderate_weights(weights, in.feature_count(transpose)) &&
        !(std::isfinite(error) && error >= -1e-9)) {
        return say("metric '%c': error %.17g on moderate data", metric, error);
    }
    return {};
}

// Recomputes, for each cluster, the sum of distances from every member to the others and asks that
// the chosen medoid have the least sum. For distances d(1,0) = 1, d(2,0) = 4 and d(2,1) = 3 in one
// cluster the sums are 5, 4 and 7, so item 1 is the medoid with error 4.
std::string check_clustermedoids(int cluster_count, int item_count,
                                 HostMatrix<double>& distances, HostArray<int>& ids) {
    const std::size_t k = static_cast<std::size_t>(cluster_count > 0 ? cluster_count : 0);
    HostArray<int> medoids(k, -31);
    HostArray<double> errors(k, -2.5);
    // The ragged triangle the host passes: row i points at i distances.
    HostArray<double*> rows(static_cast<std::size_t>(item_count > 0 ? item_count : 0));
    // The row pointers lead into the storage of distances, so that matrix must outlive the call.
    // Row 0 has no earlier item to pair with and is null.
    for (int i = 0; i < item_count; ++i) rows[i] = i == 0 ? nullptr : distances[i];
    CLibGetclustermedoids(cluster_count, item_count, rows.get(), ids.get(), medoids.get(),
                          errors.get());
    record(medoids, errors);
    // Just the part below the diagonal is meant to be read, so the larger index is used as the
    // row. Callers leave out a == b, which has no entry there.
    auto distance = [&](int a, int b) { return a > b ? distances[a][b] : distances[b][a]; };
    for (int j = 0; j < cluster_count; ++j) {
        std::vector<int> members;
        for (int i = 0; i < item_count; ++i) {
            if (ids[i] == j) members.push_back(i);
        }
        if (members.empty()) {
            // An empty cluster leaves the medoid marker in place but does write its error, as the
            // largest double.
            if (medoids[j] != -31) return say("empty cluster %d got medoid %d", j, medoids[j]);
            if (errors[j] != DBL_MAX) return say("empty cluster %d has error %.17g", j, errors[j]);
            continue;
        }
        bool finite = true;
        std::vector<double> sums;
        for (int c : members) {
            double sum = 0.0;
            for (int x : members) {
                if (x != c) sum += distance(c, x);
            }
            // Sums near the top of the double range are not judged, nor are clusters with a
            // negative or NaN distance. The quarter leaves headroom below DBL_MAX, the value that
            // stands for "no medoid yet" in the errors.
            finite = finite && std::isfinite(sum) && sum <= DBL_MAX / 4;
            for (int x : members) {
                // The early stop of the sums presumes distances >= 0.
                if (x != c && !(distance(c, x) >= 0.0)) finite = false;
            }
            sums.push_back(sum);
        }
        if (!finite) continue;  // sums that never beat the largest double
        auto at = std::find(members.begin(), members.end(), medoids[j]);
        if (at == members.end()) return say("cluster %d got medoid %d, not a member", j, medoids[j]);
        double best = *std::min_element(sums.begin(), sums.end());
        double own = sums[static_cast<std::size_t>(at - members.begin())];
        // The slack grows with the size of the sum and the number of terms, as rounding does. The
        // added 1e-300 keeps it above zero when the best sum is 0.
        double slack = 1e-12 * (std::fabs(best) + 1e-300) * static_cast<double>(members.size());
        // Compares sums and not item numbers, so that whichever of several equally good members
        // the export picks is accepted.
        if (own > best + slack || std::fabs(errors[j] - own) > slack) {
            return say("cluster %d: medoid %d has sum %.17g and error %.17g, the least sum is %.17g",
                       j, medoids[j], own, errors[j], best);
        }
    }
    return {};
}

// The export returns distance and failure through one double: -1 for invalid item lists, -2 for an
// unknown method and -3 for a lack of memory. The order of the tests matters, as bad lists
// together with an unknown method must give -1.
std::string check_clusterdistance(DataInput& in, HostArray<double>& weights,
                                  HostArray<int>& items1, int size1, HostArray<int>& items2,
                                  int size2, char metric, char method, int transpose) {
    double result = CLibClusterdistance(in.rows, in.columns, in.data.get(), in.mask.get(),
                                        weights.get(), size1, size2, items1.get(), items2.get(),
                                        metric, method, transpose, &in.row_adjust,
                                        &in.column_adjust);
    record(result, in.mask);
    const int n = in.item_count(transpose);
    bool lists_valid = size1 >= 1 && size2 >= 1;
    // The loops stop at the first bad index, and a size below 1 keeps them from starting, so the
    // lists are read just within their stated sizes.
    for (int i = 0; lists_valid && i < size1; ++i) lists_valid = items1[i] >= 0 && items1[i] < n;
    for (int i = 0; lists_valid && i < size2; ++i) lists_valid = items2[i] >= 0 && items2[i] < n;
    if (!lists_valid) {
        if (!same_bits(result, -1.0)) return say("invalid lists gave %.17g, expected -1", result);
        return {};
    }
    if (!codes_one_of(method, "amsxv")) {
        if (!same_bits(result, -2.0)) return say("unknown method gave %.17g, expected -2", result);
        return {};
    }
    // With negative weights a distance can itself be -3.0.
    if (result == -3.0 && moderate_weights(weights, in.feature_count(transpose))) {
        return "reported a memory failure";
    }
    if (bounded_metric(metric) && in.moderate() &&
        moderate_weights(weights, in.feature_count(transpose)) &&
        !(std::isfinite(result) && result >= -1e-9)) {
        return say("metric '%c' method '%c' transpose %d: distance %.17g on moderate data",
                   metric, method, transpose, result);
    }
    return {};
}

// Compares three ways to combine the same pair distances: the shortest cannot exceed the average,
// nor the average the longest. Pair distances 1, 2 and 6 give 1, 3 and 6. If the lists are
// invalid, the three calls agree on -1 and the order holds as well.
std::string check_clusterdistance_order(DataInput& in, HostArray<double>& weights,
                                        HostArray<int>& items1, int size1,
                                        HostArray<int>& items2, int size2, char metric,
                                        int transpose) {
    // No adjustments are requested, so the data stays the same from one call to the next.
    // Otherwise the three results could come from different data and would not have to be ordered.
    AdjustOptions none{0, 0, 0, 0};
    double d[3];
    const char methods[3] = {'s', 'v', 'x'};
    for (int m = 0; m < 3; ++m) {
        d[m] = CLibClusterdistance(in.rows, in.columns, in.data.get(), in.mask.get(),
                                   weights.get(), size1, size2, items1.get(), items2.get(),
                                   metric, methods[m], transpose, &none, &none);
    }
    // NaN has no order and infinite values say nothing about it, so such results end the check
    // without a verdict.
    if (!(std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]))) return {};
    double slack = 1e-12 * std::max(std::fabs(d[0]), std::fabs(d[2]));
    if (!(d[0] <= d[1] + slack && d[1] <= d[2] + slack)) {
        return say("shortest %.17g, average %.17g, longest %.17g out of order", d[0], d[1], d[2]);
    }
    return {};
}

// The return value is 0 even when no tree can be built, so the tables themselves have to show what
// happened. The check first settles what became of the weights, then rebuilds the tree and
// compares it with the rows written.
std::string check_hierarchical(DataInput& in, HostArray<double>& weights, char metric,
                               char method, int transpose, int calc_weights, double cutoff,
                               double exponent) {
    const int n = in.item_count(transpose);
    const int nodes = n > 1 ? n - 1 : 0;
    HostMatrix<int> links(nodes, 3, -17);
    HostArray<double> similarity(static_cast<std::size_t>(nodes), -3.75);
    const HostMatrix<int> links_before = links;
    const HostArray<double> similarity_before = similarity;
    const HostArray<double> weights_before = weights;

    int result = CLibHierarchicalCluster(in.rows, in.columns, in.data.get(), in.mask.get(),
                                         weights.get(), metric, method, transpose,
                                         &in.row_adjust, &in.column_adjust, calc_weights,
                                         cutoff, exponent, links.get(), similarity.get());
    record(result, weights, links, similarity, in.mask);
    if (result != 0) return say("returned %d, expected 0", result);

    // Repeats the conditions under which the call writes item weights into the weights array. If
    // one of them is missing, which includes a NaN cutoff or exponent, the array has to come back
    // unchanged.
    const bool computes_weights = calc_weights != 0 && (transpose == 0 || transpose == 1) &&
                                  cutoff > 0.0 && exponent > 0.0;
    if (computes_weights) {
        std::string problem = check_item_weights(
            weights_before, weights, n,
            item_weight_bounds_hold(in, weights_before, transpose, metric, cutoff, exponent));
        if (!problem.empty()) return "weights: " + problem;
    } else if (!same(weights, weights_before)) {
        return "weights changed although none were to be computed";
    }

    const bool builds = n >= 2 && codes_one_of(method, "smac");
    if (!builds) {
        if (!same(links, links_before) || !same(similarity, similarity_before)) {
            return "no tree can be built, but the tables were written";
        }
        return {};
    }

    // The same tree, built directly, explains the ambiguous child numbers
    // of the tables.
    lacuna::Tree tree = direct_tree(in, weights.get(), transpose, metric, method);
    // The rebuild used the weights as the call left them, so if item weights were computed, those
    // are what entered the tree. The size is tested before the loops below index the tree.
    if (!tree || tree.size() != static_cast<std::size_t>(nodes)) {
        return "the tree could not be rebuilt with the same arguments";
    }
    std::vector<int> item_uses(static_cast<std::size_t>(n), 0), node_uses(static_cast<std::size_t>(nodes), 0);
    for (int i = 0; i < nodes; ++i) {
        const int children[2] = {tree[i].left, tree[i].right};
        for (int child : children) {
            if (child >= 0) {
                if (child >= n) return say("node %d has item child %d of %d", i, child, n);
                ++item_uses[static_cast<std::size_t>(child)];
            } else {
                int index = lacuna::node_index(child);
                if (index >= i) return say("node %d refers to node %d, not an earlier one", i, index);
                ++node_uses[static_cast<std::size_t>(index)];
            }
        }
        // Rows carry a number from 1 and the children without their signs, which loses
        // information: 1 may be item 1 or node 0, stored as -1. For node 1 with children (-1, 2)
        // the row is (2, 1, 2). That is why the shape is verified on the rebuilt tree and not on
        // this table.
        if (links[i][0] != i + 1 || links[i][1] != std::abs(tree[i].left) ||
            links[i][2] != std::abs(tree[i].right)) {
            return say("row %d is (%d, %d, %d), the tree node is (%d, %d)", i, links[i][0],
                       links[i][1], links[i][2], tree[i].left, tree[i].right);
        }
    }
    for (int i = 0; i < n; ++i) {
        if (item_uses[static_cast<std::size_t>(i)] != 1) return say("item %d used %d times", i, item_uses[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < nodes; ++i) {
        int expected = i == nodes - 1 ? 0 : 1;
        if (node_uses[static_cast<std::size_t>(i)] != expected) {
            return say("node %d used %d times as a child", i, node_uses[static_cast<std::size_t>(i)]);
        }
    }
    // Similarities never increase from a node to its parent.
    for (int i = 0; i < nodes; ++i) {
        const int children[2] = {tree[i].left, tree[i].right};
        for (int child : children) {
            // Items have no similarity of their own, so just children that are nodes are compared
            // with their parent.
            if (child >= 0) continue;
            double own = similarity[i], below = similarity[lacuna::node_index(child)];
            if (!std::isnan(own) && !std::isnan(below) && own > below) {
                return say("node %d has similarity %.17g above its child's %.17g", i, own, below);
            }
        }
    }
    const bool scaled = metric == 'e' || metric == 'b';
    if (scaled && in.moderate() && moderate_weights(weights, in.feature_count(transpose))) {
        for (int i = 0; i < nodes; ++i) {
            if (!(similarity[i] >= 0.0 && similarity[i] <= 1.0)) {
                return say("similarity %d is %.17g, outside [0, 1]", i, similarity[i]);
            }
        }
        // A similarity is 1 minus a scaled distance, as check_hierarchical_tree confirms bit for
        // bit. The root must therefore have a scaled distance of exactly 1, or of exactly 0.
        double root = similarity[nodes - 1];
        if (root != 0.0 && root != 1.0) return say("root similarity %.17g, not 0 or 1", root);
    }
    return {};
}

// Little can be predicted about the trained map itself, so the check confines itself to two
// things: calls that cannot work write nothing, and a finished map assigns each item to a cell
// inside the grid.
std::string check_somcluster(DataInput& in, HostArray<double>& weights, int transpose,
                             int grid_x, int grid_y, double tau, int iterations, char metric,
                             bool null_cell_data, bool null_cell_ids) {
    const int n = in.item_count(transpose);
    const int features = in.feature_count(transpose);
    // Starting with 1LL makes the whole product long long; in int, a grid of 50000 x 50000 would
    // overflow before the features are even counted.
    long long cell_values = grid_x > 0 && grid_y > 0 ? 1LL * grid_x * grid_y * features : 0;
    HostArray<double> cells(static_cast<std::size_t>(cell_values));
    // The cells start with a repeating pattern from 0.5 to 6.5, so entry 6 holds 6.5 and entry 7
    // is back at 0.5. Unlike one constant, this also reveals values that were merely moved.
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = 0.5 + static_cast<double>(i % 7);
    HostMatrix<int> cell_ids(n, 2, -8);
    const HostArray<double> cells_before = cells;
    const HostMatrix<int> ids_before = cell_ids;

    CLibSomcluster(in.rows, in.columns, in.data.get(), in.mask.get(), weights.get(), transpose,
                   grid_x, grid_y, tau, iterations, metric,
                   null_cell_data ? nullptr : cells.get(),
                   null_cell_ids ? nullptr : cell_ids.get(), &in.row_adjust, &in.column_adjust);
    record(cells, cell_ids, in.mask);

    const bool untouched = same(cells, cells_before) && same(cell_ids, ids_before);
    if (grid_x < 1 || grid_y < 1 || null_cell_data || null_cell_ids) {
        if (!untouched) return "nothing may be written, but the outputs changed";
        return {};
    }
    if (n < 2) {
        if (!untouched) return say("%d items: the cells or cell_ids changed", n);
        return {};
    }
    for (int i = 0; i < n; ++i) {
        // The marker -8 is out of range on purpose: an item the export forgot to assign fails here
        // just as one sent outside the grid does.
        if (cell_ids[i][0] < 0 || cell_ids[i][0] >= grid_x || cell_ids[i][1] < 0 ||
            cell_ids[i][1] >= grid_y) {
            return say("item %d assigned to cell (%d, %d) of a %d x %d grid", i, cell_ids[i][0],
                       cell_ids[i][1], grid_x, grid_y);
        }
    }
    return {};
}

// The export replaces the input by one factor and writes the other into square. The check
// multiplies them back together and compares the product with the copy of the input, after dealing
// with empty, non-finite and extreme inputs for which the product means little.
std::string check_pca(DataInput& in) {
    const int rows = in.rows, columns = in.columns;
    const int k = rows < columns ? rows : columns;
    HostMatrix<double> square(k, k, -6.5);
    HostArray<double> singular(static_cast<std::size_t>(k), -6.5);
    const HostMatrix<double> input = in.data;
    const HostMatrix<double> square_before = square;
    const HostArray<double> singular_before = singular;

    int status = CLibPca(rows, columns, in.data.get(), square.get(), singular.get());
    record(status, in.data, square, singular);

    bool finite = true;
    double largest = 0.0, smallest_nonzero = INFINITY;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            double v = input[r][c];
            finite = finite && std::isfinite(v);
            // Zeros are skipped because they square to zero without losing anything. If no other
            // value occurs the minimum stays infinite, and the test for tiny values below is not
            // met.
            if (v != 0.0) smallest_nonzero = std::min(smallest_nonzero, std::fabs(v));
            largest = std::max(largest, std::fabs(v));
        }
    }
    const bool untouched = same(in.data, input) && same(square, square_before) &&
                           same(singular, singular_before);
    if (k == 0) {
        if (status != 0 || !untouched) return say("empty matrix: status %d or outputs written", status);
        return {};
    }
    if (!finite) {
        if (status != 1 || !untouched) {
            return say("non-finite input: status %d (expected 1) or outputs written", status);
        }
        return {};
    }
    if (status < 0) return say("status %d without a memory failure", status);
    if (status > 0) return {};  // did not converge: the unfinished factors
    // Beyond about 1e154 the sums of squares of the reduction overflow: the
    // factors come out non-finite and the status is 1 (taken above).  Near
    // that limit the unscaled decomposition loses accuracy, so such inputs
    // are only run, not judged.
    if (largest > 1e150) return {};
    for (int i = 0; i < k; ++i) {
        // The negated comparison rejects a NaN singular value along with a negative one. Equal
        // neighbours are allowed; just an increase is reported.
        if (!(singular[i] >= 0.0)) return say("singular value %d is %.17g", i, singular[i]);
        if (i > 0 && singular[i] > singular[i - 1]) {
            return say("singular values %d, %d increase: %.17g, %.17g", i - 1, i,
                       singular[i - 1], singular[i]);
        }
    }
    if (largest > 1e100 || smallest_nonzero < 1e-100) return {};  // under- or overflow
    // Coordinates times components give back the input; components are
    // orthonormal.
    const bool tall = rows >= columns;
    // The square matrix has the shorter side, so it changes roles. A 5 x 3 input keeps 5 x 3
    // coordinates in the data and 3 x 3 components in square; a 3 x 5 input has 3 x 3 coordinates
    // in square and 3 x 5 components in the data. The lambdas hide this from the loops.
    auto coordinate = [&](int r, int j) { return tall ? in.data[r][j] : square[r][j]; };
    auto component = [&](int j, int c) { return tall ? square[j][c] : in.data[j][c]; };
    // The tolerance follows the size of the matrix and its largest entry: 4 x 9 values of at most
    // 10 may be off by 1e-9 * 10 * 6 = 6e-8. Converting rows first keeps the product from
    // overflowing in int.
    const double tolerance = 1e-9 * largest * std::sqrt(static_cast<double>(rows) * columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            double sum = 0.0;
            for (int j = 0; j < k; ++j) sum += coordinate(r, j) * component(j, c);
            if (!(std::fabs(sum - input[r][c]) <= tolerance)) {
                return say("reconstruction of (%d, %d): %.17g instead of %.17g", r, c, sum,
                           input[r][c]);
            }
        }
    }
    for (int a = 0; a < k; ++a) {
        for (int b = 0; b <= a; ++b) {
            double dot = 0.0;
            for (int c = 0; c < columns; ++c) dot += component(a, c) * component(b, c);
            double expected = a == b ? 1.0 : 0.0;
            // A component of a zero singular value may be any unit vector
            // orthogonal to the others, or zero in the wide layout.
            if (!(std::fabs(dot - expected) <= 1e-9) && singular[a] != 0.0 && singular[b] != 0.0) {
                return say("components %d and %d have dot product %.17g", a, b, dot);
            }
        }
    }
    return {};
}

// Works in three stages: decide from the arguments and the mask whether the call had to be
// accepted, match the status and the iteration count to that, then verify the tables. Status 1
// stands for a finished iteration, 0 for one that ran into its limit, -2 for a refusal and -3 for
// arguments that are fine but could not be worked on.
std::string check_iterative_pca(DataInput& in, int component_count, char method, int center,
                                double tolerance, int iteration_limit) {
    const int rows = in.rows, columns = in.columns, k = component_count;
    const int rank = rows < columns ? rows : columns;
    const int kept = k > 0 ? k : 0;
    HostMatrix<double> scores(rows, kept, -6.5), components(kept, columns, -6.5);
    HostMatrix<double> completed(rows, columns, -6.5);
    HostArray<double> values(static_cast<std::size_t>(kept), -6.5);
    HostArray<double> variance(static_cast<std::size_t>(kept), -6.5);
    HostArray<double> means(static_cast<std::size_t>(columns > 0 ? columns : 0), -6.5);
    int iterations = -77;
    const HostMatrix<double> input = in.data;
    const HostMatrix<int> mask = in.mask;
    const HostMatrix<double> completed_before = completed;

    const int status = CLibIterativePca(rows, columns, in.data.get(), in.mask.get(), k, method,
                                        center, tolerance, iteration_limit, scores.get(),
                                        components.get(), values.get(), variance.get(),
                                        means.get(), completed.get(), &iterations);
    record(status, scores, components, completed, values, variance, means, iterations);

    // Each condition is phrased so that it must hold, which makes a NaN tolerance unusable, since
    // NaN >= 0.0 is false.
    bool usable = rows >= 1 && columns >= 1 && k >= 1 && k <= rank &&
                  (method == 'r' || method == 'e') && (center == 0 || center == 1) &&
                  tolerance >= 0.0 && iteration_limit >= 1;
    int holes = 0;
    // A column needs at least one present value, and present values must be finite; what a hole
    // contains does not matter. The loop ends at the first unusable column, which leaves holes
    // incomplete, but the count is used just when the arguments turned out usable.
    for (int c = 0; usable && c < columns; ++c) {
        int present = 0;
        for (int r = 0; r < rows; ++r) {
            if (in.mask[r][c] == 0) {
                ++holes;
            } else {
                ++present;
                usable = usable && std::isfinite(input[r][c]);
            }
        }
        usable = usable && present > 0;
    }
    if (!same(in.data, input) || !same(in.mask, mask)) return say("data or mask written");
    if (!usable || status == -3) {
        // Status -3 is accepted for usable arguments alone. If the arguments have to be refused,
        // -3 is as wrong as a success, because -2 is expected then.
        if (status != (usable ? -3 : -2)) return say("status %d for arguments %s", status,
                                                     usable ? "it can work with" : "it must refuse");
        if (iterations != -77 || !same(completed, completed_before)) {
            return say("status %d with outputs written", status);
        }
        return {};
    }
    if (status != 0 && status != 1) return say("status %d", status);
    // With a limit of 50, status 0 has to come with exactly 50 iterations. Without holes there is
    // nothing to refill, so one iteration must do; under that same limit such a call can then pass
    // just with status 1.
    if (iterations < 1 || iterations > iteration_limit ||
        (status == 0 && iterations != iteration_limit) || (holes == 0 && iterations != 1)) {
        return say("status %d after %d iterations (limit %d, %d holes)", status, iterations,
                   iteration_limit, holes);
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (!std::isfinite(completed[r][c])) return say("completed (%d, %d) not finite", r, c);
            // The completed matrix may invent values for the holes alone. Present values have to
            // come through with the same bits, not as approximations from the components.
            if (in.mask[r][c] != 0 && !same_bits(completed[r][c], input[r][c])) {
                return say("present value (%d, %d) changed", r, c);
            }
        }
    }
    // A single row would make the divisor 0, so 1 is used instead.
    const double divisor = rows > 1 ? rows - 1 : 1;
    for (int s = 0; s < k; ++s) {
        if (!(values[s] >= 0.0) || !std::isfinite(values[s]) ||
            (s > 0 && values[s] > values[s - 1])) {
            return say("singular value %d is %.17g", s, values[s]);
        }
        // Compared bit for bit, so the export has to square first and divide afterwards as written
        // here. A singular value of 6 from 10 rows gives 36 / 9 = 4.
        if (!same_bits(variance[s], values[s] * values[s] / divisor)) {
            return say("explained variance %d is %.17g", s, variance[s]);
        }
        for (int r = 0; r < rows; ++r) {
            if (!std::isfinite(scores[r][s])) return say("score (%d, %d) not finite", r, s);
        }
        for (int c = 0; c < columns; ++c) {
            if (!std::isfinite(components[s][c])) return say("component (%d, %d) not finite", s, c);
        }
    }
    for (int c = 0; c < columns; ++c) {
        // Without centring, the means must be zero and not the marker; a negative zero is
        // accepted, as this is a comparison of values.
        if (!std::isfinite(means[c]) || (center == 0 && means[c] != 0.0)) {
            return say("column mean %d is %.17g", c, means[c]);
        }
    }
    return {};
}

// Looks at the same tree from three sides: its shape, the nodes of a direct build, and the older
// style of table from CLibHierarchicalCluster, which can be derived from it.
std::string check_hierarchical_tree(DataInput& in, HostArray<double>& weights, char metric,
                                    char method, int transpose) {
    const int n = in.item_count(transpose);
    const int nodes = n > 1 ? n - 1 : 0;
    MarkedTreeTables tables(nodes);
    // References, not copies: the export writes through them into tables, and tree_result_problem
    // then finds those writes when it compares the tables with their marked copies.
    HostMatrix<int>& children = tables.children;
    HostArray<double>& distances = tables.heights;
    const HostArray<double> weights_before = weights;
    const int result = CLibHierarchicalTree(in.rows, in.columns, in.data.get(), in.mask.get(),
                                            weights.get(), metric, method, transpose,
                                            &in.row_adjust, &in.column_adjust, children.get(),
                                            distances.get());
    record(result, children, distances, in.mask);
    if (!same(weights, weights_before)) return "the feature weights were written";
    const bool builds = n >= 2 && codes_one_of(method, "smac");
    std::string problem = tree_result_problem(result, builds, tables);
    if (!problem.empty() || !builds) return problem;
    problem = tree_shape_problem(children, n);
    if (!problem.empty()) return problem;
    problem = tables_against_tree(children, distances,
                                  direct_tree(in, weights.get(), transpose, metric, method),
                                  static_cast<std::size_t>(nodes));
    if (!problem.empty()) return problem;

    // CLibHierarchicalCluster on the data as adjusted: the same children
    // without their signs, and similarities from the scaled, monotone
    // distances.
    AdjustOptions none{0, 0, 0, 0};
    // The data was adjusted by the first call, so this one passes zeros; adjusting twice could
    // give another tree. The zeros for the weight calculation keep it from replacing the weights.
    HostMatrix<int> links(nodes, 3, -17);
    HostArray<double> similarity(static_cast<std::size_t>(nodes), -3.75);
    CLibHierarchicalCluster(in.rows, in.columns, in.data.get(), in.mask.get(), weights.get(),
                            metric, method, transpose, &none, &none, 0, 0.0, 0.0, links.get(),
                            similarity.get());
    std::vector<lacuna::TreeNode> tree;
    for (int k = 0; k < nodes; ++k) tree.push_back({children[k][0], children[k][1], distances[k]});
    // Works on the list assembled from the export's own table and replaces its distances by the
    // scaled, monotone ones. What is subtracted from 1 below is therefore no longer the height
    // that the tree export returned.
    lacuna::similarity_distances(tree, metric);
    for (int k = 0; k < nodes; ++k) {
        if (links[k][0] != k + 1 || links[k][1] != std::abs(children[k][0]) ||
            links[k][2] != std::abs(children[k][1])) {
            return say("cluster export row %d is (%d, %d, %d), the tree's node (%d, %d)", k,
                       links[k][0], links[k][1], links[k][2], children[k][0], children[k][1]);
        }
        if (!same_bits(similarity[k], 1.0 - tree[k].distance)) {
            return say("similarity %d is %.17g, 1 - the monotone distance %.17g", k,
                       similarity[k], tree[k].distance);
        }
    }
    return {};
}

// Recomputes each entry with the library's measure and then, for a linkage that can work from
// distances alone, builds a tree from the matrix that must equal the tree built from the data.
std::string check_getdistancematrix(DataInput& in, HostArray<double>& weights, char metric,
                                    int transpose, char tree_method) {
    const int n = in.item_count(transpose);
    const int features = in.feature_count(transpose);
    HostTriangle matrix(n, -2.5);
    const HostTriangle before = matrix;
    const int result = CLibGetdistancematrix(in.rows, in.columns, in.data.get(), in.mask.get(),
                                             weights.get(), metric, transpose, &in.row_adjust,
                                             &in.column_adjust, matrix.get());
    record(result, matrix, in.mask);
    const int expected = n >= 2 ? 1 : 0;
    if (result != expected) return say("returned %d, expected %d", result, expected);
    if (result == 0) {
        if (!same(matrix, before)) return "returned 0 but wrote into the matrix";
        return {};
    }
    // The ten and the 1.1 exports measure every code outside their eight as 'e'.
    const lacuna::DistanceMeasure measure(lacuna::original_measure_code(metric), weights.get(),
                                          features);
    // Created after the export on purpose: the view reads the data as adjusted, which is what the
    // distances were computed from.
    const lacuna::ItemView items(in.rows, in.columns, in.data.get(), in.mask.get(), transpose);
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            // The item with the larger index comes first. Since the results are compared bit for
            // bit, the order of the arguments must match the export's; swapping them could change
            // the rounding.
            const double d = measure(items, i, items, j);
            if (!same_bits(matrix[i][j], d)) {
                return say("entry (%d, %d) is %.17g, the measure gives %.17g", i, j,
                           matrix[i][j], d);
            }
        }
    }
    // Method 'c' is left out although it can be built from data: CLibTreefromdistances takes 's',
    // 'm' and 'a', as check_tree_from_distances expects too.
    if (!codes_one_of(tree_method, "sma")) {
        return {};
    }
    // The tree of the matrix is the tree of the data.
    const HostTriangle written = matrix;
    HostMatrix<int> children(n - 1, 2, -17);
    HostArray<double> distances(static_cast<std::size_t>(n - 1), -3.75);
    if (CLibTreefromdistances(n, matrix.get(), tree_method, children.get(), distances.get()) != 1) {
        return say("no tree '%c' from the matrix", tree_method);
    }
    if (!same(matrix, written)) return "the tree from the matrix wrote into it";
    const std::string problem = tables_against_tree(
        children, distances,
        direct_tree(in, weights.get(), transpose, metric, tree_method),
        static_cast<std::size_t>(n - 1));
    return problem.empty() ? problem : say("tree '%c' from the matrix: ", tree_method) + problem;
}

std::string check_getcondenseddistances(DataInput& in, HostArray<double>& weights, char metric,
                                        int transpose) {
    const int n = in.item_count(transpose);
    const int features = in.feature_count(transpose);
    // Four items give 4 * 3 / 2 = 6 pairs. With fewer than two items a single entry is kept, so
    // there is a marker that would show a write.
    const std::size_t pairs = n >= 2 ? static_cast<std::size_t>(n) * (n - 1) / 2 : 1;
    HostArray<double> condensed(pairs, -2.5);
    const HostArray<double> before = condensed;
    const HostMatrix<double> data_before = in.data;
    const int result = CLibGetcondenseddistances(in.rows, in.columns, in.data.get(),
                                                 in.mask.get(), weights.get(), metric, transpose,
                                                 &in.row_adjust, &in.column_adjust,
                                                 condensed.get());
    record(result, condensed, in.mask);
    const bool known = lacuna::is_measure_code(metric);
    const int expected = known && n >= 2 ? 1 : 0;
    if (result != expected) return say("returned %d, expected %d", result, expected);
    if (result == 0) {
        if (!same(condensed, before)) return "returned 0 but wrote distances";
        // An unknown code has to be turned down before the data is adjusted. With a known code but
        // too few items, this check makes no demand on the data.
        if (!known && !same(in.data, data_before)) return "adjusted the data for an unknown code";
        return {};
    }
    const lacuna::DistanceMeasure measure(metric, weights.get(), features);
    const lacuna::ItemView items(in.rows, in.columns, in.data.get(), in.mask.get(), transpose);
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) {
        // The vector runs through the rows above the diagonal: for four items the order is (0,1),
        // (0,2), (0,3), (1,2), (1,3), (2,3). The measure still gets the larger index first, as in
        // check_getdistancematrix, so both exports are held to the same bits.
        for (int j = i + 1; j < n; ++j, ++at) {
            const double d = measure(items, j, items, i);
            if (!same_bits(condensed[at], d)) {
                return say("pair (%d, %d) is %.17g, the measure gives %.17g", i, j,
                           condensed[at], d);
            }
        }
    }
    return {};
}

namespace {

// Guards the checks on heights and totals, whose reasoning fails for NaN, infinite or negative
// distances. Just the entries below the diagonal are read; a negative zero passes.
bool finite_non_negative(const HostTriangle& m, int item_count) {
    for (int i = 1; i < item_count; ++i) {
        for (int j = 0; j < i; ++j) {
            if (!(std::isfinite(m[i][j]) && m[i][j] >= 0.0)) return false;
        }
    }
    return true;
}

// Edge weights of a minimum spanning tree (Prim), in ascending order: the
// merge heights of single linkage.
std::vector<double> spanning_tree_weights(const HostTriangle& m, int item_count) {
    // Expects at least one item, since it starts from item 0. reach[i] is the shortest distance
    // from item i to the joined part. For d(1,0) = 5, d(2,0) = 3 and d(2,1) = 1 it joins item 2 at
    // 3, which lowers reach[1] to 1, then item 1 at 1; sorted, the weights are {1, 3}.
    std::vector<double> reach(static_cast<std::size_t>(item_count), INFINITY);
    std::vector<bool> joined(static_cast<std::size_t>(item_count), false);
    std::vector<double> weights;
    reach[0] = 0.0;
    for (int step = 0; step < item_count; ++step) {
        int next = -1;
        for (int i = 0; i < item_count; ++i) {
            // The test next < 0 makes the first item not yet joined a candidate whatever its
            // distance, so next is a valid index in each step.
            if (!joined[i] && (next < 0 || reach[i] < reach[next])) next = i;
        }
        joined[next] = true;
        // Step 0 joins item 0 itself and has no edge, so n items yield n - 1 weights, one for each
        // join of the tree.
        if (step > 0) weights.push_back(reach[next]);
        for (int i = 0; i < item_count; ++i) {
            if (!joined[i]) reach[i] = std::min(reach[i], m.at(i, next));
        }
    }
    std::sort(weights.begin(), weights.end());
    return weights;
}

}  // namespace

// Demands more as the input gets tamer: a refusal or a well-formed tree for whatever distances
// come in, and statements about the heights just for finite, non-negative ones. The matrix belongs
// to the host and must come back unchanged in either case.
std::string check_tree_from_distances(int item_count, HostTriangle& distances, char method) {
    const int nodes = item_count > 1 ? item_count - 1 : 0;
    MarkedTreeTables tables(nodes);
    HostMatrix<int>& children = tables.children;
    HostArray<double>& heights = tables.heights;
    const HostTriangle matrix_before = distances;
    const int result = CLibTreefromdistances(item_count, distances.get(), method,
                                             children.get(), heights.get());
    record(result, children, heights);
    if (!same(distances, matrix_before)) return "the host's matrix was written";
    const bool builds = item_count >= 2 && codes_one_of(method, "sma");
    std::string problem = tree_result_problem(result, builds, tables);
    if (!problem.empty() || !builds) return problem;
    problem = tree_shape_problem(children, item_count);
    if (!problem.empty()) return problem;
    if (!finite_non_negative(distances, item_count)) return {};

    // The three linkages are monotone: no join lies below an earlier one.
    for (int k = 1; k < nodes; ++k) {
        // Methods 's' and 'm' take their heights straight from the matrix, so they get no slack.
        // An average is computed and rounded, so two joins that are equal in exact arithmetic may
        // come out slightly reversed.
        const double slack = method == 'a' ? 1e-12 * heights[k - 1] : 0.0;
        if (heights[k] < heights[k - 1] - slack) {
            return say("join %d at %.17g lies below join %d at %.17g", k, heights[k], k - 1,
                       heights[k - 1]);
        }
    }
    if (method == 's') {
        const std::vector<double> edges = spanning_tree_weights(distances, item_count);
        for (int k = 0; k < nodes; ++k) {
            // Equal values, not bits: -0 and +0 entries tie.
            if (heights[k] != edges[static_cast<std::size_t>(k)]) {
                return say("join %d at %.17g, the spanning tree's edge %d is %.17g", k,
                           heights[k], k, edges[static_cast<std::size_t>(k)]);
            }
        }
    } else if (method == 'm') {
        // The two items farthest apart meet at the root at the latest, and
        // no join is higher than any distance.
        double largest = 0.0;
        for (int i = 1; i < item_count; ++i) {
            for (int j = 0; j < i; ++j) largest = std::max(largest, distances[i][j]);
        }
        const double root = heights[nodes - 1];
        if (root != largest) {
            return say("root at %.17g, the largest distance is %.17g", root, largest);
        }
    }
    return {};
}

namespace {

// Adds the distances between neighbours when the leaves are read from left to right. For nodes (0,
// 1) and (-1, 2) the order is 0, 1, 2 and the cost d(0,1) + d(1,2).
double leaf_order_cost(const HostMatrix<int>& children, const HostTriangle& d, int n) {
    // Starts at the root, which is the last node, n - 2, written as a child number: for four items
    // that is -3, or node 2. This needs at least two items.
    std::vector<int> stack{-(n - 1)}, order;
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        if (v >= 0) {
            order.push_back(v);
            continue;
        }
        // The right child is pushed first because a stack returns the latest entry first; this way
        // the left subtree is finished before the right one begins. An explicit stack also keeps a
        // deep, chain-like tree from using up the call stack.
        stack.push_back(children[-v - 1][1]);
        stack.push_back(children[-v - 1][0]);
    }
    double cost = 0.0;
    for (std::size_t i = 0; i + 1 < order.size(); ++i) cost += d.at(order[i], order[i + 1]);
    return cost;
}

bool linkage_code(char method) { return codes_one_of(method, "smaqcdwWCD"); }

}  // namespace

// The distance matrix of data already adjusted, under any 1.2 code, as a
// ragged triangle: the condensed export takes them all (the 1.1 triangle
// reads the peers' codes as 'e').
bool matrix_of_adjusted_data(DataInput& in, HostArray<double>& weights, char metric,
                             int transpose, HostTriangle& distances) {
    const int n = distances.items();
    // The adjustments were made by the call under test, so none are requested here. The export is
    // called directly and not recorded, which leaves last_outputs as it was; check_pam relies on
    // that.
    AdjustOptions none{0, 0, 0, 0};
    std::vector<double> condensed(static_cast<std::size_t>(n) * (n - 1) / 2);
    if (CLibGetcondenseddistances(in.rows, in.columns, in.data.get(), in.mask.get(),
                                  weights.get(), metric, transpose, &none, &none,
                                  condensed.data()) != 1) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            // Position of pair i < j in the condensed vector: the rows before i hold i * (2n - i -
            // 1) / 2 entries. For n = 5 the pair (1, 3) is at 1 * 8 / 2 + 1 = 5, after the four
            // pairs of item 0 and the pair (1, 2). The division is exact, as one of the two
            // factors is even.
            distances[j][i] =
                condensed[static_cast<std::size_t>(i) * (2 * n - i - 1) / 2 + (j - i - 1)];
        }
    }
    return true;
}

// Extends check_tree_from_distances to the larger set of linkage codes, and then has the finished
// tree put into its optimal leaf order. The children table serves as output of the first call and
// as input and output of the second.
std::string check_linkage_tree_from_distances(int item_count, HostTriangle& distances,
                                              char method) {
    const int nodes = item_count > 1 ? item_count - 1 : 0;
    MarkedTreeTables tables(nodes);
    HostMatrix<int>& children = tables.children;
    HostArray<double>& heights = tables.heights;
    const HostTriangle matrix_before = distances;
    const int result = CLibLinkagetreefromdistances(item_count, distances.get(), method,
                                                    children.get(), heights.get());
    record(result, children, heights);
    if (!same(distances, matrix_before)) return "the host's matrix was written";
    const bool builds = item_count >= 2 && linkage_code(method);
    std::string problem = tree_result_problem(result, builds, tables);
    if (!problem.empty() || !builds) return problem;
    problem = tree_shape_problem(children, item_count);
    if (!problem.empty()) return problem;
    if (!finite_non_negative(distances, item_count)) return {};
    // The codes 'c', 'd', 'C' and 'D' are missing here: for those no demand is made that a join
    // lie at or above the previous one.
    if (codes_one_of(method, "smaqwW")) {
        for (int k = 1; k < nodes; ++k) {
            const double slack = 1e-12 * heights[k - 1];
            if (heights[k] < heights[k - 1] - slack) {
                return say("join %d at %.17g lies below join %d at %.17g", k, heights[k],
                           k - 1, heights[k - 1]);
            }
        }
    }
    if (method == 's') {
        const std::vector<double> edges = spanning_tree_weights(distances, item_count);
        for (int k = 0; k < nodes; ++k) {
            if (heights[k] != edges[static_cast<std::size_t>(k)]) {
                return say("join %d at %.17g, the spanning tree's edge %d is %.17g", k,
                           heights[k], k, edges[static_cast<std::size_t>(k)]);
            }
        }
    }
    // The optimal leaf order of the tree.
    const HostMatrix<int> built = children;
    const int ordered = CLibOptimalleaforder(item_count, distances.get(), children.get());
    if (ordered != 1) return say("the leaf order returned %d", ordered);
    for (int k = 0; k < nodes; ++k) {
        // Reordering may swap the two sides of a node but not replace a child, so the pairs are
        // compared without regard to side: (0, 1) may become (1, 0).
        if (std::min(children[k][0], children[k][1]) != std::min(built[k][0], built[k][1]) ||
            std::max(children[k][0], children[k][1]) != std::max(built[k][0], built[k][1])) {
            return say("the leaf order changed node %d's children", k);
        }
    }
    const double before = leaf_order_cost(built, distances, item_count);
    const double after = leaf_order_cost(children, distances, item_count);
    // The optimum cannot cost more than the order the tree started with; the small factor allows
    // for sums added in another order. It works as an upper bound because the distances were found
    // to be non-negative above. Whether the order is the best possible is not tested.
    if (after > before * (1 + 1e-12)) {
        return say("the optimal leaf order costs %.17g, the tree's own %.17g", after, before);
    }
    return {};
}

// Leans on the ragged export as the reference: the same distances in the other layout must give
// the same tree, bit for bit. The properties of that tree are the business of
// check_linkage_tree_from_distances.
std::string check_linkage_tree_from_condensed(int item_count, const HostTriangle& distances,
                                              char method) {
    const int n = item_count > 0 ? item_count : 0;
    const int nodes = item_count > 1 ? item_count - 1 : 0;
    HostArray<double> condensed(static_cast<std::size_t>(n) * (n > 0 ? n - 1 : 0) / 2);
    std::size_t k = 0;
    for (int i = 0; i < n; ++i) {
        // Fills the vector row by row above the diagonal, the order that
        // check_getcondenseddistances expects, by reading the mirrored entries of the triangle
        // below it.
        for (int j = i + 1; j < n; ++j) condensed[k++] = distances[j][i];
    }
    const HostArray<double> condensed_before = condensed;
    MarkedTreeTables tables(nodes);
    const int result = CLibLinkagetreefromcondensed(item_count, condensed.get(), method,
                                                    tables.children.get(), tables.heights.get());
    record(result, tables.children, tables.heights);
    if (!same(condensed, condensed_before)) return "the host's vector was written";
    const bool builds = item_count >= 2 && linkage_code(method);
    std::string problem = tree_result_problem(result, builds, tables);
    if (!problem.empty() || !builds) return problem;
    MarkedTreeTables ragged(nodes);
    if (CLibLinkagetreefromdistances(item_count, distances.get(), method, ragged.children.get(),
                                     ragged.heights.get()) != 1) {
        return "no tree from the ragged matrix";
    }
    if (!same(tables.children, ragged.children) || !same(tables.heights, ragged.heights)) {
        return say("tree '%c' of the condensed vector differs from the ragged matrix's", method);
    }
    return {};
}

// Builds from data and, for most codes, compares the result with the tree built from the distance
// matrix of that data. A valid metric is required here too, whereas check_hierarchical_tree
// accepts unknown ones.
std::string check_linkage_tree(DataInput& in, HostArray<double>& weights, char metric,
                               char method, int transpose) {
    const int n = in.item_count(transpose);
    const int nodes = n > 1 ? n - 1 : 0;
    MarkedTreeTables tables(nodes);
    HostMatrix<int>& children = tables.children;
    HostArray<double>& heights = tables.heights;
    const HostArray<double> weights_before = weights;
    const int result = CLibLinkagetree(in.rows, in.columns, in.data.get(), in.mask.get(),
                                       weights.get(), metric, method, transpose,
                                       &in.row_adjust, &in.column_adjust, children.get(),
                                       heights.get());
    record(result, children, heights, in.mask);
    if (!same(weights, weights_before)) return "the feature weights were written";
    const bool builds = n >= 2 && linkage_code(method) && lacuna::is_measure_code(metric);
    std::string problem = tree_result_problem(result, builds, tables);
    if (!problem.empty() || !builds) return problem;
    problem = tree_shape_problem(children, n);
    // For 'w', 'c' and 'd' the check ends with the shape of the tree; the comparison with a tree
    // from the matrix is made for the remaining seven codes.
    if (!problem.empty() || !codes_one_of(method, "smaqWCD")) return problem;
    // The data is adjusted now: its matrix gives the same tree.
    HostTriangle matrix(n);
    if (!matrix_of_adjusted_data(in, weights, metric, transpose, matrix)) {
        return "no distance matrix of the adjusted data";
    }
    HostMatrix<int> matrix_children(nodes, 2, -17);
    HostArray<double> matrix_heights(static_cast<std::size_t>(nodes), -3.75);
    if (CLibLinkagetreefromdistances(n, matrix.get(), method, matrix_children.get(),
                                     matrix_heights.get()) != 1) {
        return "no tree from the matrix of the adjusted data";
    }
    if (!same(children, matrix_children) || !same(heights, matrix_heights)) {
        return say("tree '%c' differs from the tree of the data's matrix", method);
    }
    return {};
}

// The export has no return value, so all refusals show as found 0, including fewer than two items,
// where check_kmedoids expects found to stay untouched. Because the distances are at hand, the
// assignment and the error can be verified exactly.
std::string check_kmedoids_from_distances(int cluster_count, int item_count,
                                          HostTriangle& distances, int passes,
                                          HostArray<int>& ids) {
    const int n = item_count > 0 ? item_count : 0;
    HostArray<int> numbers(static_cast<std::size_t>(n), -55);
    const HostArray<int> ids_before = ids;
    const HostArray<int> numbers_before = numbers;
    const HostTriangle matrix_before = distances;
    double error = -123.5;
    int found = -999;
    CLibKmedoidsfromdistances(cluster_count, item_count, distances.get(), passes, ids.get(),
                              numbers.get(), &error, &found);
    record(ids, numbers, error, found);
    if (!same(distances, matrix_before)) return "the host's matrix was written";
    const bool start_valid = start_usable(passes, cluster_count, ids_before, n);
    if (item_count < 2 || cluster_count < 1 || item_count < cluster_count || !start_valid) {
        if (found != 0) return say("found %d, expected 0 (K %d, N %d)", found, cluster_count, item_count);
        if (!same(ids, ids_before) || !same(numbers, numbers_before) || !same_bits(error, -123.5)) {
            return "found 0 but the outputs were written";
        }
        return {};
    }
    const int most = passes > 1 ? passes : 1;
    if (found < 1 || found > most) return say("found %d, expected 1 .. %d", found, most);
    if (std::string bad = check_medoid_labels(ids, numbers, n, cluster_count); !bad.empty()) {
        return bad;
    }
    if (!finite_non_negative(distances, n)) return {};
    // The error is the sum, in item order, of each item's distance to its
    // medoid, and no item lies nearer to another medoid.
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        // The distance of an item to itself is not stored in the triangle, so a medoid gets 0
        // without a lookup.
        const double own = i == ids[i] ? 0.0 : distances.at(i, ids[i]);
        total += own;
        for (int j = 0; j < n; ++j) {
            // An item is a medoid when its entry names itself, which check_medoid_labels has
            // confirmed for every named medoid. The comparison below is strict, so an item between
            // two equally near medoids may belong to either.
            if (ids[j] != j || j == ids[i]) continue;
            if (i != j && distances.at(i, j) < own) {
                return say("item %d is at %.17g from its medoid %d but %.17g from medoid %d", i,
                           own, ids[i], distances.at(i, j), j);
            }
        }
    }
    if (error != total) return say("error %.17g, the distances to the medoids add to %.17g", error, total);
    return {};
}

namespace {

// PAM's solution on a host matrix: ascending distinct medoids, each in its
// own cluster; with finite non-negative distances every item in the
// cluster of its nearest medoid (the lowest cluster on ties), the error
// their sum in item order and, on small inputs, no single swap lowering
// the total.
std::string check_pam_solution(const HostTriangle& distances, int n, int k,
                               const HostArray<int>& medoids, const HostArray<int>& ids) {
    // Here ids holds cluster numbers and medoids the items, unlike the k-medoids exports, whose
    // ids name items. Testing each medoid's range first allows ids[medoids[j]] to be read, and
    // strictly ascending order rules out duplicates.
    for (int j = 0; j < k; ++j) {
        if (medoids[j] < 0 || medoids[j] >= n) return say("medoid %d is item %d of %d", j, medoids[j], n);
        if (j > 0 && medoids[j - 1] >= medoids[j]) return "the medoids are not ascending";
        if (ids[medoids[j]] != j) return say("medoid %d sits in cluster %d", j, ids[medoids[j]]);
    }
    for (int i = 0; i < n; ++i) {
        if (ids[i] < 0 || ids[i] >= k) return say("item %d has cluster %d of %d", i, ids[i], k);
    }
    return {};
}

// Cost of a trial set of medoids: each item adds the distance to the nearest of them, and a medoid
// adds 0. The items are visited in the order used by check_pam_optimum, so the two totals are
// comparable.
double pam_total(const HostTriangle& d, int n, const std::vector<int>& medoids) {
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        double best = INFINITY;
        for (int m : medoids) best = std::min(best, m == i ? 0.0 : d.at(i, m));
        total += best;
    }
    return total;
}

std::string check_pam_optimum(const HostTriangle& d, int n, int k, const HostArray<int>& medoids,
                              const HostArray<int>& ids, double error) {
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        int want = 0;
        auto to = [&](int j) { return medoids[j] == i ? 0.0 : d.at(i, medoids[j]); };
        for (int j = 0; j < k; ++j) {
            // A medoid belongs to its own cluster even if another medoid lies at distance 0 from
            // it. Without the early exit, the lower cluster number would win such a tie.
            if (medoids[j] == i) {
                want = j;
                break;
            }
            // The strict comparison leaves ties with the lowest cluster: at distances {4, 2, 2}
            // from three medoids the item belongs to cluster 1.
            if (to(j) < to(want)) want = j;
        }
        if (ids[i] != want) return say("item %d in cluster %d, its nearest medoid is %d", i, ids[i], want);
        total += to(want);
    }
    if (!same_bits(error, total)) return say("error %.17g, the distances add to %.17g", error, total);
    // The swap test tries each medoid against each other item and recomputes the full total every
    // time. With 16 items and 8 medoids that is 64 trials of 128 distances; it grows quickly
    // beyond that, so larger inputs stop here.
    if (n > 16) return {};
    std::vector<int> set(medoids.get(), medoids.get() + k);
    for (int j = 0; j < k; ++j) {
        for (int c = 0; c < n; ++c) {
            // Skips candidates that are medoids already, since swapping one in would put the same
            // item into the set twice.
            if (ids[c] >= 0 && medoids[ids[c]] == c) continue;
            std::vector<int> trial = set;
            trial[static_cast<std::size_t>(j)] = c;
            // Just a real improvement counts. The margin keeps a swap of equal cost, whose total
            // was rounded differently, from being reported as a better solution.
            if (pam_total(d, n, trial) < total * (1 - 1e-12) - 1e-300) {
                return say("swapping medoid %d for item %d lowers the total below %.17g",
                           medoids[j], c, total);
            }
        }
    }
    return {};
}

}  // namespace

std::string check_pam_from_distances(int cluster_count, int item_count, HostTriangle& distances,
                                     char start, int passes) {
    const int n = item_count > 0 ? item_count : 0;
    const int k = cluster_count;
    // One entry more than K is allocated. It holds the marker, and the check after the call uses
    // it to notice a write past the last medoid.
    HostArray<int> medoids(static_cast<std::size_t>(k > 0 ? k : 0) + 1, -55);
    HostArray<int> ids(static_cast<std::size_t>(n), -55);
    const HostArray<int> medoids_before = medoids, ids_before = ids;
    const HostTriangle matrix_before = distances;
    double error = -123.5;
    int found = -999;
    const int result = CLibPamfromdistances(k, item_count, distances.get(), start, passes,
                                            medoids.get(), ids.get(), &error, &found);
    record(result, medoids, ids, error, found);
    if (!same(distances, matrix_before)) return "the host's matrix was written";
    // passes matters for start 'r' alone; with 'b' a value of 0 or less is accepted and the result
    // counts as one run.
    const bool refused = (start != 'b' && start != 'r') || item_count < 2 || k < 1 ||
                         k > item_count || (start == 'r' && passes < 1);
    if (refused) {
        if (result != 0) return say("returned %d, expected 0 (K %d, N %d, start %d, passes %d)",
                                    result, k, item_count, start, passes);
        // A refusal returns 0 and leaves found at its marker too, so the host can tell it from the
        // return value but not from found.
        if (!same(medoids, medoids_before) || !same(ids, ids_before) ||
            !same_bits(error, -123.5) || found != -999) {
            return "refused but the outputs were written";
        }
        return {};
    }
    if (result != 1) return say("returned %d, expected 1", result);
    if (medoids[k] != -55) return "wrote past the medoids";
    const int most = start == 'r' ? passes : 1;
    if (found < 1 || found > most) return say("found %d, expected 1 .. %d", found, most);
    // The order of the two checks matters: the second uses ids and medoids as indices without
    // testing them, so the ranges must have been confirmed here.
    if (std::string bad = check_pam_solution(distances, n, k, medoids, ids); !bad.empty()) return bad;
    if (!finite_non_negative(distances, n)) return {};
    return check_pam_optimum(distances, n, k, medoids, ids, error);
}

std::string check_pam(DataInput& in, int cluster_count, HostArray<double>& weights, int transpose,
                      char metric, char start, int passes) {
    const int n = in.item_count(transpose);
    const int k = cluster_count;
    HostArray<int> medoids(static_cast<std::size_t>(k > 0 ? k : 0) + 1, -55);
    HostArray<int> ids(static_cast<std::size_t>(n > 0 ? n : 0), -55);
    const HostArray<int> medoids_before = medoids, ids_before = ids;
    const HostMatrix<double> data_before = in.data;
    const HostMatrix<int> mask_before = in.mask;
    double error = -123.5;
    int found = -999;
    int state_a = 0, state_b = 0;
    // Saves the state of the library's random generator before the call. The comparison run on the
    // matrix is started from the same state, so with start 'r' it draws the same numbers and has
    // to arrive at the same solution.
    lacuna::get_random_state(state_a, state_b);
    const int result = CLibPam(k, in.rows, in.columns, in.data.get(), in.mask.get(),
                               weights.get(), transpose, metric, start, passes, &in.row_adjust,
                               &in.column_adjust, medoids.get(), ids.get(), &error, &found);
    record(result, medoids, ids, error, found, in.mask);
    const bool refused = !lacuna::is_measure_code(metric) || (start != 'b' && start != 'r') ||
                         n < 2 || k < 1 || k > n || (start == 'r' && passes < 1);
    if (refused) {
        if (result != 0) return say("returned %d, expected 0 (metric %d, K %d, N %d, start %d, "
                                    "passes %d)", result, metric, k, n, start, passes);
        if (!same(medoids, medoids_before) || !same(ids, ids_before) ||
            !same_bits(error, -123.5) || found != -999) {
            return "refused but the outputs were written";
        }
        if (!same(in.data, data_before) || !same(in.mask, mask_before)) {
            return "refused but the data was adjusted";
        }
        return {};
    }
    if (result != 1) return say("returned %d, expected 1", result);
    // The same as PAM on the distance matrix of the adjusted data, bit for bit.
    HostTriangle distances(n);
    if (!matrix_of_adjusted_data(in, weights, metric, transpose, distances)) {
        return "the distance matrix of the adjusted data could not be had";
    }
    // The nested check records its own call and so replaces last_outputs; the bytes of the call on
    // the data must be saved before that.
    const Bytes from_data = last_outputs;
    lacuna::set_random_state(state_a, state_b);
    std::string bad = check_pam_from_distances(k, n, distances, start, passes);
    if (!bad.empty()) return "on its distance matrix: " + bad;
    // The recording of the matrix call ends with found, while the one made above has the mask
    // after it. Appending the mask makes both layouts equal: result, medoids, ids, error, found,
    // mask. Changing the order in either record call would break this comparison.
    Bytes expected = last_outputs;
    in.mask.append_to(expected);
    if (expected != from_data) return "differs from PAM on the distance matrix of the data";
    // Puts back the outputs of the export this check is about, so that a caller reading
    // last_outputs does not get those of the comparison run.
    last_outputs = from_data;
    return {};
}

// This export takes no adjust options, so data and mask must come back unchanged even on success.
// The widths are compared with those of the matrix export, fed with distances that a third export
// computes from the same data.
std::string check_silhouette(DataInput& in, HostArray<double>& weights, char metric,
                             int transpose, int cluster_count, HostArray<int>& ids) {
    const int n = in.item_count(transpose);
    HostArray<double> widths(static_cast<std::size_t>(n > 0 ? n : 0), -4.25);
    const HostArray<double> before = widths;
    const HostMatrix<double> data_before = in.data;
    const HostMatrix<int> mask_before = in.mask;
    const int result = CLibSilhouette(in.rows, in.columns, in.data.get(), in.mask.get(),
                                      weights.get(), metric, transpose, cluster_count,
                                      ids.get(), widths.get(), nullptr);
    record(result, widths);
    if (!same(in.data, data_before) || !same(in.mask, mask_before)) {
        return "the data or the mask were written";
    }
    bool valid = n >= 2 && lacuna::is_measure_code(metric) && cluster_count >= 2;
    // When the arguments have already failed, the vector is left empty, so a negative
    // cluster_count does not become a size.
    std::vector<int> sizes(static_cast<std::size_t>(valid ? cluster_count : 0), 0);
    for (int i = 0; valid && i < n; ++i) {
        valid = ids[i] >= 0 && ids[i] < cluster_count;
        if (valid) ++sizes[static_cast<std::size_t>(ids[i])];
    }
    // A width compares an item's own cluster with another one, so at least two clusters need
    // members. With K = 3 the ids {0, 0, 1} are accepted although cluster 2 is empty, while {2, 2,
    // 2} are refused.
    if (valid) valid = std::count_if(sizes.begin(), sizes.end(), [](int s) { return s > 0; }) >= 2;
    if (result != (valid ? 1 : 0)) return say("returned %d, expected %d", result, valid ? 1 : 0);
    if (result == 0) return same(widths, before) ? std::string() : "returned 0 but wrote widths";
    // The library's matrix from the condensed export, which takes every
    // 1.2 code; pair i < j holds the measure with j first.
    std::vector<double> condensed(static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2);
    AdjustOptions none{0, 0, 0, 0};
    if (CLibGetcondenseddistances(in.rows, in.columns, in.data.get(), in.mask.get(),
                                  weights.get(), metric, transpose, &none, &none,
                                  condensed.data()) != 1) {
        return "no distance matrix to compare with";
    }
    HostTriangle matrix(n);
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            // The same position formula as in matrix_of_adjusted_data, with the factors widened
            // before they are multiplied.
            matrix[static_cast<std::size_t>(j)][i] =
                condensed[static_cast<std::size_t>(i) * static_cast<std::size_t>(2 * n - i - 1) / 2 +
                          static_cast<std::size_t>(j - i - 1)];
        }
    }
    HostArray<double> from_matrix(static_cast<std::size_t>(n), -4.25);
    if (CLibSilhouettefromdistances(n, matrix.get(), cluster_count, ids.get(),
                                    from_matrix.get(), nullptr) != 1) {
        return "the matrix export refused what the data export took";
    }
    // The widths lie in [-1, 1] when no distance is negative (a correlation
    // distance can round to just below 0, and near 0 that moves a width
    // far).
    bool non_negative = true;
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < i; ++j) non_negative = non_negative && matrix[i][j] >= 0.0;
    }
    for (int i = 0; i < n; ++i) {
        // Two NaN widths agree whatever their bits; everything else must match exactly, since both
        // exports are to do the same arithmetic on the same distances.
        if (!same_bits(widths[i], from_matrix[i]) &&
            !(std::isnan(widths[i]) && std::isnan(from_matrix[i]))) {
            return say("width %d is %.17g from the data, %.17g from the matrix", i, widths[i],
                       from_matrix[i]);
        }
        // A width is (b - a) / max(a, b), with a the mean distance within the cluster and b that
        // to the nearest other one: a = 1 and b = 4 give 0.75. With a = -0.001 and b = 0.001 it
        // would be 2, which is why a negative distance switches the range test off.
        if (!std::isnan(widths[i]) && (widths[i] < -1.0 - 1e-9 || widths[i] > 1.0 + 1e-9) &&
            non_negative) {
            return say("width %d is %.17g, outside [-1, 1]", i, widths[i]);
        }
    }
    return {};
}

}  // namespace reliability
