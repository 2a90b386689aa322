// The k-means kernels that exist in more than one instruction set, as one
// table per set, chosen by the caller from active_lane_set() once per call
// (numeric/instruction_set.h holds the probe and the fallback rule).  Every
// entry gives the bits of the plain kernel: the wider sets only work more
// independent elements at once.  Target attributes appear only in the
// kernel files (partition_kernels_avx2.cpp).
#pragma once

#include <cstdint>

#include "numeric/item_view.h"
#include "numeric/lane_set.h"
#include "partition/nearest_centroid.h"
#include "partition/step_total.h"

namespace lacuna {

// Where the sums of one piece of a centroid go: features [first, first +
// width) of the members' rows, sum[k] and count[k] the sum and the number
// of the present values at feature first + k from the items not known to
// be complete, `whole` the number of members known to be complete (which
// add at every feature).
// In: `words`, where not null, each item's presence as bits (bit f set
// where feature f is present; at most 64 features), read in place of its
// flags.
struct PieceSums {
    double* sum;
    int* count;
    int whole;
    const std::uint64_t* words = nullptr;
    // Every item has every feature: no member list is looked through for
    // members with gaps.
    bool all_complete = false;
};

// The kernels of the centroid bounds (centroid_bounds.h), each giving the
// bits of the bounds' scalar loops.
struct BoundsKernels {
    // Eight complete pairs' weighted sums of squared (or absolute)
    // differences x[u] - c[u] over features [0, count), each in feature
    // order, into sums[u].
    void (*pair_sums8)(const double* const x[8], const double* const c[8],
                       const double* weights, int count, bool squared, double* sums);
    // The same for eight items with gaps: a feature absent from x[u]
    // (mask[u][f] == 0, or bit f of words[u] clear when words is not null:
    // the same presence, an eighth of the memory) adds +0.0 to sums[u],
    // whatever its value.
    void (*gapped_sums8)(const double* const x[8], const int* const mask[8],
                         const std::uint64_t* words, const double* const c[8],
                         const double* weights, int count, bool squared, double* sums);
    // One such sum.
    double (*pair_sum)(const double* x, const double* c, const double* weights, int count,
                       bool squared);
    // stored_bound for centroids [0, count) four at a time; how many were
    // stored (a multiple of four).
    int (*stored_bounds)(const double* d, int count, const unsigned char* complete,
                         const double* travelled, double relative, double absolute,
                         bool squared, float* bound);
    // For eight finite distances of items to their complete centroids:
    // float_above(limit_for(d)) into limit and stored_bound(d) into bound.
    void (*renewed_limits_and_bounds)(const double* d, const double* travelled,
                                      double relative, double absolute, double tiny,
                                      bool squared, float* limit, float* bound);
    // widened_limit for the limits of member[0 .. count), eight at a time;
    // how many were widened (a multiple of eight).
    int (*widen_limits)(float* limits, const int* member, int count, double step,
                        double relative);
    // settle_by_others of items [start, stop): every item's stay written
    // (nearest not null), the open ones listed; their number.
    int (*settle_by_others)(int start, int stop, const unsigned char* complete,
                            const float* others, const float* limits, double all_travel,
                            float travel_above, const int* ids, const double* own_distance,
                            int* nearest, double* best, int* open);
    // The complete items of [start, stop) whose centroid's bit is set in
    // moved_bits, listed; their number.
    int (*list_moved_members)(int start, int stop, const unsigned char* complete,
                              std::uint32_t moved_bits, const int* ids, int* listed);
    // The least norm bound of the centroids but own.
    double (*least_other_norm)(const float* bound, const double* travelled, int cluster_count,
                               int own);
    // The centroids not proved farther than the limit, as bits, and the
    // least norm bound of the others (own's left out) in *least_far.
    std::uint64_t (*near_centroids)(const float* bound, const double* travelled,
                                    int cluster_count, double limit, int own,
                                    double* least_far);
};

struct PartitionKernels {
    // From item i on, the items whose found centroid nearest[i] is their
    // own ids[i]: their terms added to `sums` (terms null: nothing added);
    // the first item that moves, or count.
    int (*pass_staying)(const int* ids, const int* nearest, const double* terms, int i,
                        int count, TotalEstimate& sums);

    // nearest_centroid for four items at once (item u's distances at d[u],
    // its own centroid own[u]).
    void (*nearest_of_four)(const double* const d[4], const int own[4], int cluster_count,
                            Nearest found[4]);

    // The sums of the members listed (each member's values added in list
    // order) at features [first, first + width), width <= member_group.
    void (*sum_members)(const ItemView& items, const unsigned char* complete,
                        const int* member, int member_count, int first, int width,
                        PieceSums& out);
    int member_group;

    // The same for two clusters at once, width <= paired_group (null: the
    // set has no such kernel; the clusters are summed one at a time).
    void (*sum_two_members)(const ItemView& items, const unsigned char* complete,
                            const int* const member[2], const int member_count[2], int first,
                            int width, PieceSums out[2]);
    int paired_group;

    // The bounds' kernels (null: the bounds use their scalar loops).
    const BoundsKernels* bounds;
};

// The kernels of the widest set these kernels have no wider than `set`.
const PartitionKernels& partition_kernels(LaneSet set);

// The plain kernels, for the wider ones to finish a tail with.
int pass_staying_plain(const int* ids, const int* nearest, const double* terms, int i,
                       int count, TotalEstimate& sums);

}  // namespace lacuna
