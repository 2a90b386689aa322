// Pruning of the k-means++ seeding's sweeps by the triangle inequality, in
// the manner of the bounds of the k-means steps (centroid_bounds.h): under
// the Euclidean measure the root of the distance of two complete items is
// a norm of their difference (no weight negative), so an item i whose
// nearest seed s is at root distance r, and a candidate c whose root
// distance to s is at least 2r, is at least r from i as well.  The
// seeding only takes min(weight(i, c), least weight(i)), so such a weight
// need not be computed: the least weight itself stands in for it, the
// same minimum, bit for bit.  The roundings of the computed distances are
// covered by CentroidBounds' margins, every rounding of the test going the
// safe way, so the test passes only where the computed weight would be
// strictly above the least one.
//
// An item takes part only when it is complete with every value at most
// 1e100 in magnitude: its computed weight to a candidate is then never a
// NaN (a NaN would count as 0 and win).
#pragma once

#include <cstddef>

#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "partition/kmeans_plus_plus.h"
#include "runtime/scratch.h"

namespace lacuna {

class SeedingBounds {
public:
    SeedingBounds() = default;
    // Room for item_count items and `trials` candidates of at most
    // cluster_count seeds; inactive where the memory is short.
    SeedingBounds(int item_count, int cluster_count, int trials);

    // For a seeding of `items` under `measure` (weights: its feature
    // weights) whose weights are the measure's values: which items take
    // part.  False (and no pruning) where the measure or the weights
    // allow none.
    bool ready(const ItemView& items, const DistanceMeasure& measure, const double* weights);

    // Before the sweep of candidates[0 .. count) against the seeds so far
    // (least: each item's least weight and the seed it belongs to): their
    // distances to every seed.  False where nothing can be pruned.
    bool for_candidates(const ItemView& items, const DistanceMeasure& measure,
                        const int* candidates, int count, const SeedingLeast& least);

    // Whether every candidate's weight to item i is proved above its least
    // weight (after for_candidates returned true).
    bool settles(int i, const SeedingLeast& least) const {
        const auto item = static_cast<std::size_t>(i);
        if (taking_part_[item] == 0) return false;
        const double own = least.weight[item];
        if (!(own >= 0.0 && own <= 1e300)) return false;
        // Every candidate's root distance to the item's seed is above
        // twice the largest root the item's own distance allows.
        const double upper =
            above((own * (1.0 + relative_) + 2.0 * absolute_) * (1.0 + relative_) + kTiny);
        return above(4.0 * upper) < apart_[static_cast<std::size_t>(least.seed_of[item])];
    }

private:
    static double above(double v) { return v * (1.0 + 0x1p-50); }
    static constexpr double kTiny = 1e-300;

    bool active_ = false;
    int item_count_ = 0;
    int cluster_count_ = 0;
    int trials_ = 0;
    double relative_ = 0.0;  // CentroidBounds' margins of a computed distance
    double absolute_ = 0.0;
    Scratch<unsigned char> taking_part_;
    // apart_[s]: a lower bound on the real distance of every candidate of
    // this sweep to seed s (the square of a lower bound on its root), -1
    // where nothing is known.
    Scratch<double> apart_;
};

}  // namespace lacuna
