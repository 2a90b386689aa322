// Single linkage through the pointer representation (Sibson's SLINK, 1973):
// items are added one at a time, and for each earlier item j the
// representation keeps pi(j), the highest item of the cluster j joins, and
// lambda(j), the level of that join.  Only arrays of N entries are needed,
// never a distance matrix.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
#include "numeric/lane_set.h"
#include "numeric/panel_sweep.h"
#include "tree/linkage.h"

namespace lacuna {

int compare_node_distance(const TreeNode& a, const TreeNode& b) {
    if (a.distance < b.distance) return -1;
    if (a.distance > b.distance) return 1;
    return 0;
}

namespace {

// The order of the representation's levels: distances as they are.
struct PlainLevels {
    static bool at_least(double a, double b) { return a >= b; }
    static double height(double level) { return level; }
};

// Squares of Euclidean distances, compared as their square roots would be,
// so that the representation is the one of the roots, bit for bit, and
// only the N - 1 heights take a root.  The levels are squares q with
// 0 <= q < kSquareBound, +inf or NaN (never a level), and DBL_MAX for the
// level of the newest item.  The correctly rounded root is monotone, so a
// strict order of two roots is that of their squares, and a join's
// minimum of two squares has the root of the roots' minimum; only a >= b
// can differ, where a < b have one root.  Then both lie within half an
// ulp u of that root r, so b / a <= ((r + u/2) / (r - u/2))^2 < 1 + 2^-49
// (u <= 2^-52 r, for subnormal squares too): below the rounded a (1 +
// 2^-48), which no square under the bound overflows.  A square of 0 has
// only 0 (or -0) for its root.  DBL_MAX lies above every square's root
// and below +inf's, as it does among the roots.
constexpr double kSquareBound = 0x1p1000;
struct SquaredLevels {
    static bool at_least(double a, double b) {
        return a >= b || (b <= a * (1.0 + 0x1p-48) && std::sqrt(a) == std::sqrt(b));
    }
    static double height(double level) { return level == DBL_MAX ? DBL_MAX : std::sqrt(level); }
};

// Whether every square of the scaled Euclidean distance of `items` (W /
// Wshared * sum w d^2, d = x - y) is NaN, +inf or in [0, kSquareBound):
// with no weight negative, each is at most (W / w_min) * W * (2 M)^2 for
// the least positive weight w_min and the largest finite present |x| M,
// which the check takes with room for the rounding of the sums.
bool squares_within_bound(const ItemView& items, const double* weights) {
    const int feature_count = items.feature_count();
    double total = 0.0;
    double least = HUGE_VAL;
    for (int f = 0; f < feature_count; ++f) {
        const double w = weights[f];
        if (!(w >= 0.0) || w == HUGE_VAL) return false;
        total += w;
        if (w > 0.0 && w < least) least = w;
    }
    if (total == 0.0) return true;  // every square 0
    double largest = 0.0;
    for (int i = 0; i < items.item_count(); ++i) {
        for (int f = 0; f < feature_count; ++f) {
            if (!items.present(i, f)) continue;
            const double x = std::fabs(items.value(i, f));
            if (x != HUGE_VAL && x > largest) largest = x;
        }
    }
    // Each factor below 2^200 keeps the bound's product far below
    // kSquareBound / 2, whatever the rounding.
    constexpr double kFactorBound = 0x1p200;
    return total < kFactorBound && total / least < kFactorBound && largest < 0x1p99;
}

// The pointer representation while items are added in order: pi(j) and
// lambda(j) of every item added so far, its levels ordered by Levels.
template <class Levels>
class PointerRepresentation {
public:
    explicit PointerRepresentation(int item_count)
        : item_count_(item_count),
          pointer_(Scratch<int>::allocate_int(item_count - 1)),
          level_(Scratch<double>::allocate_int(item_count)) {
        if (!ok()) return;
        for (int j = 0; j < item_count - 1; ++j) pointer_[j] = j;
    }
    bool ok() const { return pointer_.ok() && level_.ok(); }

    // Adds item i, given its distances to items 0 .. i-1 (overwritten).
    void add(int i, double* to_newest) {
        int* pointer = pointer_.get();
        double* level = level_.get();
        level[i] = DBL_MAX;
        for (int j = 0; j < i; ++j) {
            double& via_pointer = to_newest[pointer[j]];
            if (Levels::at_least(level[j], to_newest[j])) {
                if (via_pointer > level[j]) via_pointer = level[j];
                level[j] = to_newest[j];
                pointer[j] = i;
            } else if (via_pointer > to_newest[j]) {
                via_pointer = to_newest[j];
            }
        }
        for (int j = 0; j < i; ++j) {
            if (Levels::at_least(level[j], level[pointer[j]])) pointer[j] = i;
        }
    }

    // The tree, once all items were added.
    Tree tree();

private:
    int item_count_;
    Scratch<int> pointer_;   // pi
    Scratch<double> level_;  // lambda
};

template <class Levels>
Tree PointerRepresentation<Levels>::tree() {
    const auto n = static_cast<std::size_t>(item_count_);
    Tree tree = Tree::allocate(n - 1);
    auto cluster_of = Scratch<int>::allocate(n);
    if (!tree || !cluster_of) return Tree();
    for (int j = 0; j < item_count_ - 1; ++j) {
        tree[j].left = j;
        tree[j].distance = Levels::height(level_[j]);
    }
    level_ = Scratch<double>();
    // Stable: nodes of equal distance keep ascending item order, so the tree
    // does not depend on the platform's sort.
    std::stable_sort(tree.begin(), tree.end(),
                     [](const TreeNode& a, const TreeNode& b) {
                         return compare_node_distance(a, b) < 0;
                     });

    for (int x = 0; x < item_count_; ++x) cluster_of[x] = x;
    for (int k = 0; k < item_count_ - 1; ++k) {
        const int item = tree[k].left;
        const int partner = pointer_[item];
        tree[k].left = cluster_of[item];
        tree[k].right = cluster_of[partner];
        cluster_of[partner] = -(k + 1);
    }
    return tree;
}

// The scratch of one thread measuring rows: a probe of the panels and a
// measure for the pairs the panels leave (rank scratch is not shared).
struct RowScratch {
    PanelProbe probe;
    std::optional<DistanceMeasure> measure;
    std::atomic<bool> busy{false};
};

// Item i against packed items 0 .. i-1, every NaN from the one-pair measure.
void row_from_panels(const PanelSweep& panels, PanelProbe& probe,
                     const DistanceMeasure& measure, LaneSet lanes,
                     const ItemView& items, int i, double* out) {
    panels.distances(probe, items, i, i, out, lanes);
    for (int j = 0; j < i; ++j) {
        if (std::isnan(out[j])) out[j] = measure(items, i, items, j);
    }
}

// Rows measured ahead of the representation in batches, so that threads
// meet once per batch rather than once per item.
constexpr int kRowsPerBatch = 16;

// Rows of the panels measured by the threads of a team, each in a free
// scratch slot: as many slots as threads, or as many as could be had (the
// team is then made that large, so it never runs more units at once).
class RowMeasurers {
public:
    RowMeasurers(const ItemView& items, const DistanceMeasure& measure,
                 const PanelSweep& panels, std::size_t thread_count)
        : items_(items), panels_(panels), width_(static_cast<std::size_t>(items.item_count()) - 1) {
        scratch_.reset(new (std::nothrow) RowScratch[thread_count]);
        if (!scratch_) return;
        for (; slots_ < thread_count; ++slots_) {
            RowScratch& slot = scratch_[slots_];
            slot.probe = PanelProbe(panels);
            slot.measure.emplace(measure.twin());
            if (!slot.probe.ok() || !slot.measure->ok()) break;
        }
    }
    std::size_t slots() const { return slots_; }

    // Row `row` into its place in the batch at `batch`, which starts at row
    // `first`.
    void measure(double* batch, int first, int row) const {
        std::size_t s = 0;
        while (scratch_[s].busy.exchange(true, std::memory_order_acquire)) {
            s = s + 1 == slots_ ? 0 : s + 1;
        }
        row_from_panels(panels_, scratch_[s].probe, *scratch_[s].measure, lanes_, items_, row,
                        batch + static_cast<std::size_t>(row - first) * width_);
        scratch_[s].busy.store(false, std::memory_order_release);
    }

private:
    const ItemView& items_;
    const PanelSweep& panels_;
    std::size_t width_;
    LaneSet lanes_ = active_lane_set();
    std::unique_ptr<RowScratch[]> scratch_;
    std::size_t slots_ = 0;
};

int batch_end(int first, int item_count) {
    return first + kRowsPerBatch < item_count ? first + kRowsPerBatch : item_count;
}

// Every item added in order, the rows of the next batch measured on the
// team while one of its threads adds the rows of this batch (`batches`:
// room for two batches of rows of `width`).
template <class Levels>
void add_in_batches(PointerRepresentation<Levels>& representation,
                    const RowMeasurers& measurers,
                    int item_count, std::size_t width, double* batches) {
    ThreadTeam team(measurers.slots());
    double* batch[2] = {batches, batches + kRowsPerBatch * width};
    // Item 0 has no earlier items; the first batch is rows 1 .. 16.
    representation.add(0, batch[0]);
    int first = 1;
    int end = batch_end(first, item_count);
    {
        const auto units = static_cast<std::size_t>(end - first);
        team.run(units, units, [&](std::size_t u0, std::size_t u1) noexcept {
            for (std::size_t u = u0; u < u1; ++u) {
                measurers.measure(batch[0], first, first + static_cast<int>(u));
            }
        });
    }
    for (int current = 0; first < item_count; current ^= 1) {
        const int next_first = end;
        const int next_end = batch_end(next_first, item_count);
        // Unit 0 adds this batch's rows, unit 1 + r measures row r of the next.
        const auto units = static_cast<std::size_t>(1 + next_end - next_first);
        team.run(units, units, [&](std::size_t u0, std::size_t u1) noexcept {
            for (std::size_t u = u0; u < u1; ++u) {
                if (u == 0) {
                    for (int i = first; i < end; ++i) {
                        representation.add(
                            i, batch[current] + static_cast<std::size_t>(i - first) * width);
                    }
                } else {
                    measurers.measure(batch[current ^ 1], next_first,
                                      next_first + static_cast<int>(u) - 1);
                }
            }
        });
        first = next_first;
        end = next_end;
    }
}

// Single linkage with all items packed once (O(N F) memory), each new item
// queried against the earlier ones: on one thread, or with helpers in
// batches (add_in_batches); the levels ordered by Levels.
template <class Levels>
Tree single_linkage_from_panels(const ItemView& items, const DistanceMeasure& measure,
                                const PanelSweep& panels, const MeasureTeam& helpers) {
    const int item_count = items.item_count();
    const auto width = static_cast<std::size_t>(item_count) - 1;
    PointerRepresentation<Levels> representation(item_count);
    if (!representation.ok()) return Tree();
    std::optional<RowMeasurers> measurers;
    if (helpers.helper_count() > 0 && helpers.splits(item_count)) {
        measurers.emplace(items, measure, panels, helpers.thread_count());
    }
    auto batches = measurers && measurers->slots() >= 2
                       ? Scratch<double>::allocate(2 * kRowsPerBatch * width)
                       : Scratch<double>();
    if (batches) {
        add_in_batches(representation, *measurers, item_count, width, batches.get());
        batches = Scratch<double>();
        return representation.tree();
    }
    measurers.reset();
    auto row = Scratch<double>::allocate(width);
    if (!row) return Tree();
    const LaneSet lanes = active_lane_set();
    for (int i = 0; i < item_count; ++i) {
        row_from_panels(panels, panels.own_probe(), measure, lanes, items, i, row.get());
        representation.add(i, row.get());
    }
    return representation.tree();
}

}  // namespace

// Each item's distances are swept (split over the team when there are
// enough of them) while the item before it is added to the representation:
// the two need nothing of each other.  Measures with a panel form query
// the items packed once.
Tree single_linkage(const ItemView& items, const DistanceMeasure& measure,
                    const MeasureTeam& helpers) {
    const int item_count = items.item_count();
    if (item_count < 2) return Tree();
    const bool on_squares = measure.path() == ManyPath::sweep &&
                            measure.kind() == MeasureKind::scaled_euclidean &&
                            squares_within_bound(items, measure.weights());
    if (on_squares) {
        // The squares ('q'), whose roots are these distances bit for bit.
        const DistanceMeasure squares('q', measure.weights(), items.feature_count());
        PanelSweep panels(MeasureKind::scaled_sqeuclidean, measure.weights(),
                          items.feature_count(), item_count);
        if (squares.ok() && panels.ok()) {
            panels.pack(items, item_count);
            return single_linkage_from_panels<SquaredLevels>(items, squares, panels, helpers);
        }
    }
    if (measure.path() == ManyPath::sweep) {
        PanelSweep panels(measure.kind(), measure.weights(), items.feature_count(),
                          item_count);
        if (panels.ok()) {
            panels.pack(items, item_count);
            return single_linkage_from_panels<PlainLevels>(items, measure, panels, helpers);
        }
    }
    const auto n = static_cast<std::size_t>(item_count);
    auto to_newest = Scratch<double>::allocate(n - 1);  // M of the item being added
    auto to_next = Scratch<double>::allocate(n - 1);    // M of the item after it
    PointerRepresentation<PlainLevels> representation(item_count);
    if (!to_newest || !to_next || !representation.ok()) return Tree();
    ThreadTeam team(helpers.splits(item_count) ? helpers.thread_count() : 1);
    for (int i = 1; i < item_count; ++i) {
        double* earlier = to_newest.get();
        auto add_earlier = [&] { representation.add(i - 1, earlier); };
        helpers.distances_beside(team, measure, items, i, items, i, to_next.get(),
                                 add_earlier);
        std::swap(to_newest, to_next);
    }
    representation.add(item_count - 1, to_newest.get());
    to_newest = Scratch<double>();
    to_next = Scratch<double>();
    return representation.tree();
}

Tree single_linkage(int item_count, const DistanceRows& distances) {
    if (item_count < 2) return Tree();
    auto to_newest = Scratch<double>::allocate(static_cast<std::size_t>(item_count) - 1);
    PointerRepresentation<PlainLevels> representation(item_count);
    if (!to_newest || !representation.ok()) return Tree();
    for (int i = 0; i < item_count; ++i) {
        distances.fill(i, to_newest.get());
        representation.add(i, to_newest.get());
    }
    to_newest = Scratch<double>();
    return representation.tree();
}

}  // namespace lacuna
