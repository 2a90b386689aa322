// The four linkage methods.  Each returns a tree of N - 1 nodes or an empty
// owner when memory ran out.
#pragma once

#include "numeric/distance_matrix.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "tree/closest_pair.h"
#include "tree/measure_team.h"
#include "tree/tree_node.h"

namespace lacuna {

// Smallest member-to-member distance, from the pointer representation
// (R. Sibson, "SLINK: an optimally efficient algorithm for the single-link
// cluster method", The Computer Journal 16, 1973): the distances are
// computed on the fly, once per unordered pair (later item first), and
// memory stays in proportion to N (N F for a packed copy of the items).
// Nodes come out in ascending order of distance; equal distances keep
// ascending item order.  Each new item is measured against all earlier
// ones: where the measure sweeps, by a query of the items packed into
// panels, with helpers a batch of items ahead on the team while one thread
// adds the current batch; otherwise by measure.distances_to_many(), split
// over the helpers' measures while one thread adds the item before it.
// The same tree for any thread count.
Tree single_linkage(const ItemView& items, const DistanceMeasure& measure,
                    const MeasureTeam& helpers = MeasureTeam());

// Where single linkage takes the distances of each newly added item from.
class DistanceRows {
public:
    // to_earlier[j] = distance between items i and j for j = 0 .. i-1,
    // the later item first.
    virtual void fill(int i, double* to_earlier) const = 0;

protected:
    ~DistanceRows() = default;
};

// The same pointer representation over any source of distances.
Tree single_linkage(int item_count, const DistanceRows& distances);

// -1, 1 or 0 as a's distance is smaller than, larger than, or neither
// (equal or not comparable) b's: the order of single linkage's nodes.
int compare_node_distance(const TreeNode& a, const TreeNode& b);

// The matrix linkages find their closest pairs as `search` says, and with
// the row minima split each join's pass over the rows as `threads` says;
// the tree is the same either way and for any thread count.

// Largest member-to-member distance.  Overwrites `distances`.
Tree maximum_linkage(int item_count, DistanceMatrix& distances,
                     PairSearch search = PairSearch::row_minima,
                     PassThreads threads = {});

// Mean member-to-member distance.  Overwrites `distances`.
Tree average_linkage(int item_count, DistanceMatrix& distances,
                     PairSearch search = PairSearch::row_minima,
                     PassThreads threads = {});

// Distance under `measure` between count-weighted centroid profiles;
// `distances` holds the item distances on entry and is overwritten.  The
// joined profile is swept against the others after each join: `measure`
// (and each helper's) has room to sweep to N - 1 items, or none (then pair
// by pair).  Where the measure sweeps, the profiles are packed into panels
// (repacked as they change) and one query serves a join; a sweep split
// over the pass's threads goes to the helpers' measures.
Tree centroid_linkage(const ItemView& items, const DistanceMeasure& measure,
                      DistanceMatrix& distances,
                      PairSearch search = PairSearch::row_minima,
                      PassThreads threads = {},
                      const MeasureTeam& helpers = MeasureTeam());

}  // namespace lacuna
