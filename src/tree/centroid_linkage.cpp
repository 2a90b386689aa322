// Centroid linkage: every cluster carries a profile (per feature a value and
// a count of the present values behind it); a joined cluster's profile is
// the count-weighted mean of its parts, and its distances to the other
// clusters are measured between profiles.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/lane_set.h"
#include "numeric/panel_sweep.h"
#include "numeric/row_matrix.h"
#include "tree/agglomeration.h"
#include "tree/linkage.h"
#include "tree/profile_panels.h"

namespace lacuna {
namespace {

// Counts come from the host's mask values, which may be any nonzero int:
// they add as 32-bit ints, wrapping instead of overflowing.
int add_counts(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

class CentroidRule {
public:
    static constexpr bool lower_slot_first = true;

    // `joined_distances`: room for one distance per item, or empty (the
    // pass then measures pair by pair).
    CentroidRule(double* const* distances, RowMatrix& profiles,
                 int feature_count, const DistanceMeasure& measure,
                 const MeasureTeam& helpers, Scratch<double> joined_distances)
        : distances_(distances), profiles_(profiles),
          feature_count_(feature_count), measure_(measure), helpers_(helpers),
          joined_distances_(std::move(joined_distances)) {
        // Every profile packed once, complete ones first, and packed again
        // when it changes; without the memory, the measure's sweep.
        if (joined_distances_ && measure.path() == ManyPath::sweep) {
            panels_ = ProfilePanels(measure.kind(), measure.weights(), feature_count, profiles_);
        }
    }

    // A part whose count is 0 for a feature contributes nothing to it: the
    // value stored behind a missing entry (possibly NaN or an infinity) is
    // never multiplied in.  Where both parts are NaN the joined cluster's
    // own NaN comes out, whatever operand order the compiler picks.
    void combine(int higher, int lower, int) {
        const double* from_values = profiles_.values()[higher];
        const int* from_counts = profiles_.mask()[higher];
        double* values = profiles_.values()[lower];
        int* counts = profiles_.mask()[lower];
        for (int f = 0; f < feature_count_; ++f) {
            const int from_count = from_counts[f];
            const int own_count = counts[f];
            if (from_count == 0 && own_count == 0) continue;
            double sum;
            if (own_count == 0) {
                sum = static_cast<double>(from_count) * from_values[f];
            } else if (from_count == 0) {
                sum = static_cast<double>(own_count) * values[f];
            } else {
                const double from_part = static_cast<double>(from_count) * from_values[f];
                const double own_part = static_cast<double>(own_count) * values[f];
                sum = std::isnan(own_part) ? own_part : from_part + own_part;
            }
            const int count = add_counts(own_count, from_count);
            counts[f] = count;
            values[f] = count != 0 ? sum / static_cast<double>(count) : sum;
        }
        if (panels_.ok()) {
            panels_.remove(higher);
            panels_.changed(lower);
        }
    }

    // Profile rows move by swapping pointers; the matrix still owns them
    // all, and the packed profile stays where it is.
    void move_slot(int from, int to) {
        profiles_.swap_rows(from, to);
        if (panels_.ok()) panels_.moved(from, to);
    }

    // Profiles are laid out one row per cluster, hence transpose 0; the
    // joined cluster is always the first argument.
    void after_compaction(int lower, int slot_count) {
        for (int j = 0; j < lower; ++j) {
            distances_[lower][j] = profile_distance(lower, j);
        }
        for (int j = lower + 1; j < slot_count; ++j) {
            distances_[j][lower] = profile_distance(lower, j);
        }
    }

    // The joined profile against every other slot's, numbered before
    // compaction, in two sweeps (the slots below it and those above it):
    // the same distances after_compaction() measures pair by pair.
    void begin_join(int higher, int lower, int slot_count, ThreadTeam& team) {
        combine(higher, lower, slot_count);
        lower_ = lower;
        double* out = joined_distances_.get();
        if (out == nullptr) return;
        const ItemView all = profile_view(0, slot_count);
        if (panels_.ok() && !helpers_.splits(slot_count)) {
            // One query against every slot still packed (all but the
            // absorbed one); the joined one's own is unused.
            out[higher] = 0.0;
            panels_.distances(lower, out, lanes_);
            measure_nans_pair_by_pair(all, lower, slot_count, out);
            return;
        }
        sweep(team, all, lower, all, lower, out);
        const int above = slot_count - lower - 1;
        sweep(team, all, lower, profile_view(lower + 1, above), above, out + lower + 1);
    }
    double joined(int j, double, double) const {
        return joined_distances_ ? joined_distances_[j] : profile_distance(lower_, j);
    }
    // Measuring pair by pair uses the measure's scratch: one thread only.
    bool joined_in_parallel() const { return joined_distances_.ok(); }

private:
    void sweep(ThreadTeam& team, const ItemView& x, int i, const ItemView& y,
               int count, double* out) const {
        if (helpers_.splits(count)) {
            helpers_.distances_to_many(team, measure_, x, i, y, count, out);
        } else {
            measure_.distances_to_many(x, i, y, count, out);
        }
    }
    // The panels leave a NaN where the pair's own measure decides; blocks
    // without one are passed over with one test each.
    void measure_nans_pair_by_pair(const ItemView& all, int lower, int slot_count,
                                   double* out) const {
        constexpr int kBlock = 8;
        for (int first = 0; first < slot_count; first += kBlock) {
            const int end = first + kBlock < slot_count ? first + kBlock : slot_count;
            bool any_nan = false;
            for (int j = first; j < end; ++j) any_nan |= std::isnan(out[j]);
            if (!any_nan) continue;
            for (int j = first; j < end; ++j) {
                if (j != lower && std::isnan(out[j])) out[j] = measure_(all, lower, all, j);
            }
        }
    }
    // Profiles first .. first+count-1 as items 0 .. count-1.
    ItemView profile_view(int first, int count) const {
        return ItemView(count, feature_count_, profiles_.values() + first,
                        profiles_.mask() + first, 0);
    }
    double profile_distance(int a, int b) const {
        const ItemView profiles = profile_view(0, profiles_.row_count());
        return measure_(profiles, a, profiles, b);
    }

    double* const* distances_;
    RowMatrix& profiles_;
    int feature_count_;
    const DistanceMeasure& measure_;
    const MeasureTeam& helpers_;
    Scratch<double> joined_distances_;
    ProfilePanels panels_;
    LaneSet lanes_ = active_lane_set();
    int lower_ = 0;  // slot of the join in progress
};

// Each item's values and mask entries become its starting profile.
void fill_profiles(RowMatrix& profiles, const ItemView& items) {
    const int feature_count = items.feature_count();
    for (int i = 0; i < items.item_count(); ++i) {
        double* values = profiles.values()[i];
        int* counts = profiles.mask()[i];
        if (items.items_are_rows()) {
            if (feature_count == 0) continue;
            const auto features = static_cast<std::size_t>(feature_count);
            std::memcpy(values, items.row(i), features * sizeof(double));
            std::memcpy(counts, items.mask_row(i), features * sizeof(int));
        } else {
            for (int k = 0; k < feature_count; ++k) {
                values[k] = items.data()[k][i];
                counts[k] = items.mask()[k][i];
            }
        }
    }
}

}  // namespace

Tree centroid_linkage(const ItemView& items, const DistanceMeasure& measure,
                      DistanceMatrix& distances, PairSearch search,
                      PassThreads threads, const MeasureTeam& helpers) {
    const int item_count = items.item_count();
    const int feature_count = items.feature_count();
    RowMatrix profiles = RowMatrix::rectangle(item_count, feature_count, true);
    if (!profiles) return Tree();
    fill_profiles(profiles, items);
    CentroidRule rule(distances.rows(), profiles, feature_count, measure, helpers,
                      Scratch<double>::allocate_int(item_count));
    return agglomerate(item_count, distances.rows(), rule, search, threads);
}

}  // namespace lacuna
