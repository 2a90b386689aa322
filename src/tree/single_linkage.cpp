// Single linkage through the pointer representation (Sibson's SLINK, 1973):
// items are added one at a time, and for each earlier item j the
// representation keeps pi(j), the highest item of the cluster j joins, and
// lambda(j), the level of that join.  Only arrays of N entries are needed,
// never a distance matrix.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "frame/parallel_for.h"
#include "frame/scratch.h"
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

// The pointer representation while items are added in order: pi(j) and
// lambda(j) of every item added so far.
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

    // The tree, once all items were added.
    Tree tree();

private:
    int item_count_;
    Scratch<int> pointer_;   // pi
    Scratch<double> level_;  // lambda
};

Tree PointerRepresentation::tree() {
    const auto n = static_cast<std::size_t>(item_count_);
    Tree tree = Tree::allocate(n - 1);
    auto cluster_of = Scratch<int>::allocate(n);
    if (!tree || !cluster_of) return Tree();
    for (int j = 0; j < item_count_ - 1; ++j) {
        tree[j].left = j;
        tree[j].distance = level_[j];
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

// What one part of a split row needs of its own: a probe of the panels and
// a measure for the pairs the panels leave (rank scratch is not shared).
struct PartScratch {
    PanelProbe probe;
    std::optional<DistanceMeasure> measure;
};

// Item i against the packed items first .. count-1 (first a whole number of
// panels), every NaN from the one-pair measure.
void row_from_panels(const PanelSweep& panels, PanelProbe& probe,
                     const DistanceMeasure& measure, LaneSet lanes,
                     const ItemView& items, int i, int first, int count, double* out) {
    panels.distances(probe, items, i, first, count, out, lanes);
    for (int j = first; j < count; ++j) {
        if (std::isnan(out[j])) out[j] = measure(items, i, items, j);
    }
}

// Single linkage with all items packed once (O(N F) memory): item i is
// queried against packed items 0 .. i-1, split into panel-aligned parts on
// the helpers' threads while one thread adds item i - 1.
Tree single_linkage_from_panels(const ItemView& items, const DistanceMeasure& measure,
                                const PanelSweep& panels, const MeasureTeam& helpers) {
    const int item_count = items.item_count();
    const auto n = static_cast<std::size_t>(item_count);
    auto to_newest = Scratch<double>::allocate(n - 1);  // M of the item being added
    auto to_next = Scratch<double>::allocate(n - 1);    // M of the item after it
    PointerRepresentation representation(item_count);
    if (!to_newest || !to_next || !representation.ok()) return Tree();
    const LaneSet lanes = active_lane_set();
    // Scratch for up to one part per helper; a part that cannot have its
    // scratch is not made.
    std::size_t part_limit = 0;
    std::unique_ptr<PartScratch[]> parts;
    if (helpers.helper_count() >= 2) {
        parts.reset(new (std::nothrow) PartScratch[helpers.helper_count()]);
        if (parts) {
            for (; part_limit < helpers.helper_count(); ++part_limit) {
                PartScratch& part = parts[part_limit];
                part.probe = PanelProbe(panels);
                part.measure.emplace(measure.twin());
                if (!part.probe.ok() || !part.measure->ok()) break;
            }
        }
    }
    ThreadTeam team(part_limit >= 2 ? part_limit + 1 : 1);
    for (int i = 1; i < item_count; ++i) {
        double* earlier = to_newest.get();
        double* out = to_next.get();
        const auto whole_panels = static_cast<std::size_t>((i + kPanelLanes - 1) / kPanelLanes);
        std::size_t part_count_here =
            helpers.splits(i) ? part_count(static_cast<std::size_t>(i), part_limit,
                                           helpers.items_per_part())
                              : 1;
        if (part_count_here > whole_panels) part_count_here = whole_panels;
        if (part_count_here < 2 || team.size() <= part_count_here) {
            representation.add(i - 1, earlier);
            row_from_panels(panels, panels.own_probe(), measure, lanes, items, i, 0, i, out);
        } else {
            // Unit 0 adds item i - 1, unit u sweeps part u - 1.
            const std::size_t units = part_count_here + 1;
            team.run(units, units, [&](std::size_t first, std::size_t end) noexcept {
                for (std::size_t u = first; u < end; ++u) {
                    if (u == 0) {
                        representation.add(i - 1, earlier);
                        continue;
                    }
                    const std::size_t p = u - 1;
                    const auto begin = static_cast<int>(
                        part_begin(whole_panels, part_count_here, p) * kPanelLanes);
                    const int stop = p + 1 == part_count_here
                                         ? i
                                         : static_cast<int>(part_begin(whole_panels,
                                                                       part_count_here, p + 1) *
                                                            kPanelLanes);
                    row_from_panels(panels, parts[p].probe, *parts[p].measure, lanes, items,
                                    i, begin, stop, out);
                }
            });
        }
        std::swap(to_newest, to_next);
    }
    representation.add(item_count - 1, to_newest.get());
    to_newest = Scratch<double>();
    to_next = Scratch<double>();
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
    if (measure.path() == ManyPath::sweep) {
        PanelSweep panels(measure.kind(), measure.weights(), items.feature_count(),
                          item_count);
        if (panels.ok()) {
            panels.pack(items, item_count);
            return single_linkage_from_panels(items, measure, panels, helpers);
        }
    }
    const auto n = static_cast<std::size_t>(item_count);
    auto to_newest = Scratch<double>::allocate(n - 1);  // M of the item being added
    auto to_next = Scratch<double>::allocate(n - 1);    // M of the item after it
    PointerRepresentation representation(item_count);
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
    PointerRepresentation representation(item_count);
    if (!to_newest || !representation.ok()) return Tree();
    for (int i = 0; i < item_count; ++i) {
        distances.fill(i, to_newest.get());
        representation.add(i, to_newest.get());
    }
    to_newest = Scratch<double>();
    return representation.tree();
}

}  // namespace lacuna
