/*
 * Prepares the bounds that let a seeding sweep skip items. The constructor reserves the memory,
 * ready() checks the measure and weights and marks the items that take part, and for_candidates()
 * then stores for each seed a lower bound on its distance to the nearest candidate, which
 * settles() compares with an item's own distance. With margins left out, an item at distance 2
 * from its seed is settled when that bound is 9, as 4 * 2 < 9.
 */
#include "partition/seeding_bounds.h"

#include <cfloat>
#include <cmath>

#include "partition/centroid_bounds.h"

namespace lacuna {

namespace {

// The weights CentroidBounds' margins allow (see centroid_bounds.cpp).
constexpr double kSmallestWeight = 1e-250;
constexpr double kLargestWeight = 1e250;
constexpr double kLargestValue = 1e100;

double below(double v) { return v * (1.0 - 0x1p-50); }

}  // namespace

SeedingBounds::SeedingBounds(int item_count, int cluster_count, int trials)
    : item_count_(item_count), cluster_count_(cluster_count), trials_(trials) {
    if (item_count < 1 || cluster_count < 2 || trials < 1) return;
    taking_part_ = Scratch<unsigned char>::allocate(static_cast<std::size_t>(item_count));
    apart_ = Scratch<double>::allocate(static_cast<std::size_t>(cluster_count));
}

bool SeedingBounds::ready(const ItemView& items, const DistanceMeasure& measure,
                          const double* weights) {
    // Cleared first, so that any early return leaves for_candidates() refusing to prune.
    active_ = false;
    if (!taking_part_ || !apart_ || weights == nullptr) return false;
    if (measure.kind() != MeasureKind::euclidean) return false;
    const int features = items.feature_count();
    if (features < 1) return false;
    double total = 0.0;
    for (int f = 0; f < features; ++f) {
        const double w = weights[f];
        // Written as a negated range so that a NaN weight is refused too.
        if (!(w == 0.0 || (w >= kSmallestWeight && w <= kLargestWeight))) return false;
        total += w;
    }
    if (!(total >= kSmallestWeight && total <= kLargestWeight)) return false;
    const CentroidBoundsMargins margins = centroid_bounds_margins(features, total);
    relative_ = margins.relative;
    absolute_ = margins.absolute;
    if (!(relative_ < 1e-3)) return false;
    for (int i = 0; i < item_count_; ++i) {
        bool part = true;
        for (int f = 0; f < features && part; ++f) {
            // A NaN value fails the comparison, so its item is left out as well.
            part = items.present(i, f) && std::fabs(items.value(i, f)) <= kLargestValue;
        }
        taking_part_[static_cast<std::size_t>(i)] = part ? 1 : 0;
    }
    active_ = true;
    return true;
}

bool SeedingBounds::for_candidates(const ItemView& items, const DistanceMeasure& measure,
                                   const int* candidates, int count, const SeedingLeast& least) {
    if (!active_ || count > trials_ || least.seed_count > cluster_count_) return false;
    bool any = false;
    for (int s = 0; s < least.seed_count; ++s) {
        const int seed = least.seeds[s];
        // A seed that takes no part starts at -1, which skips the loop and leaves its items
        // unsettled.
        double apart = taking_part_[static_cast<std::size_t>(seed)] != 0 ? DBL_MAX : -1.0;
        for (int t = 0; t < count && apart >= 0.0; ++t) {
            const int c = candidates[t];
            const bool part = taking_part_[static_cast<std::size_t>(c)] != 0;
            const double d = part ? measure(items, c, items, seed) : -1.0;
            // One candidate without a usable distance spoils the seed's bound, since the bound
            // must hold for every candidate.
            if (!(d >= 0.0 && d <= DBL_MAX)) {
                apart = -1.0;
                break;
            }
            // The real distance is at least (d (1 - r) - a)(1 - r); its root,
            // rounded down, squared and rounded down again.
            const double v = (d * (1.0 - relative_) - absolute_) * (1.0 - relative_);
            const double root = v > 0.0 ? below(std::sqrt(v)) : 0.0;
            const double low = below(root * root);
            // The nearest candidate decides: lower bounds of 9 and 4 leave 4.
            apart = low < apart ? low : apart;
        }
        apart_[static_cast<std::size_t>(s)] = apart;
        any |= apart > 0.0;
    }
    return any;
}

}  // namespace lacuna
