// Centroid linkage: every cluster carries a profile (per feature a value and
// a count of the present values behind it); a joined cluster's profile is
// the count-weighted mean of its parts, and its distances to the other
// clusters are measured between profiles.
#include <cstddef>
#include <cstring>
#include <utility>

#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/row_matrix.h"
#include "tree/agglomeration.h"
#include "tree/linkage.h"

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

    CentroidRule(double* const* distances, RowMatrix& profiles,
                 int feature_count, const DistanceMeasure& measure)
        : distances_(distances), profiles_(profiles),
          feature_count_(feature_count), measure_(measure) {}

    // A part whose count is 0 for a feature contributes nothing to it: the
    // value stored behind a missing entry (possibly NaN or an infinity) is
    // never multiplied in.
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
                sum = static_cast<double>(from_count) * from_values[f] +
                      static_cast<double>(own_count) * values[f];
            }
            const int count = add_counts(own_count, from_count);
            counts[f] = count;
            values[f] = count != 0 ? sum / static_cast<double>(count) : sum;
        }
    }

    // Profile rows move by swapping pointers; the matrix still owns them all.
    void move_slot(int from, int to) { profiles_.swap_rows(from, to); }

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

private:
    double profile_distance(int a, int b) const {
        const ItemView profiles(profiles_.row_count(), feature_count_,
                                profiles_.values(), profiles_.mask(), 0);
        return measure_(profiles, a, profiles, b);
    }

    double* const* distances_;
    RowMatrix& profiles_;
    int feature_count_;
    const DistanceMeasure& measure_;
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
                      DistanceMatrix& distances, PairSearch search) {
    const int item_count = items.item_count();
    const int feature_count = items.feature_count();
    RowMatrix profiles = RowMatrix::rectangle(item_count, feature_count, true);
    if (!profiles) return Tree();
    fill_profiles(profiles, items);
    CentroidRule rule(distances.rows(), profiles, feature_count, measure);
    return agglomerate(item_count, distances.rows(), rule, search);
}

}  // namespace lacuna
