// Centroid linkage: every cluster carries a profile (per feature a value and
// a count of the present values behind it); a joined cluster's profile is
// the count-weighted mean of its parts, and its distances to the other
// clusters are measured between profiles.
#include <cstddef>
#include <cstring>
#include <utility>

#include "numeric/distance.h"
#include "partition/matrix_pair.h"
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

    CentroidRule(double* const* distances, MatrixPair& profiles,
                 int feature_count, const double* weights,
                 DistanceFunction measure)
        : distances_(distances), profiles_(profiles),
          feature_count_(feature_count), weights_(weights),
          measure_(measure) {}

    // A part whose count is 0 for a feature contributes nothing to it: the
    // value stored behind a missing entry (possibly NaN or an infinity) is
    // never multiplied in.
    void combine(int higher, int lower, int) {
        const double* from_values = profiles_.values[higher];
        const int* from_counts = profiles_.flags[higher];
        double* values = profiles_.values[lower];
        int* counts = profiles_.flags[lower];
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

    // Profile rows move by swapping pointers; the pair still owns them all.
    void move_slot(int from, int to) {
        std::swap(profiles_.values[from], profiles_.values[to]);
        std::swap(profiles_.flags[from], profiles_.flags[to]);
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

private:
    double profile_distance(int a, int b) const {
        return measure_(feature_count_, profiles_.values, profiles_.values,
                        profiles_.flags, profiles_.flags, weights_, a, b, 0);
    }

    double* const* distances_;
    MatrixPair& profiles_;
    int feature_count_;
    const double* weights_;
    DistanceFunction measure_;
};

// Each item's values and mask entries become its starting profile.
void fill_profiles(MatrixPair& profiles, int item_count, int feature_count,
                   const double* const* data, const int* const* mask,
                   int transpose) {
    for (int i = 0; i < item_count; ++i) {
        double* values = profiles.values[i];
        int* counts = profiles.flags[i];
        if (transpose == 0) {
            if (feature_count == 0) continue;
            const auto features = static_cast<std::size_t>(feature_count);
            std::memcpy(values, data[i], features * sizeof(double));
            std::memcpy(counts, mask[i], features * sizeof(int));
        } else {
            for (int k = 0; k < feature_count; ++k) {
                values[k] = data[k][i];
                counts[k] = mask[k][i];
            }
        }
    }
}

}  // namespace

Tree centroid_linkage(int rows, int columns, const double* const* data,
                      const int* const* mask, const double* weights,
                      DistanceMatrix& distances, char metric, int transpose,
                      PairSearch search) {
    const int item_count = transpose ? columns : rows;
    const int feature_count = transpose ? rows : columns;
    MatrixPair profiles = allocate_matrix_pair(item_count, feature_count);
    if (!profiles) return Tree();
    fill_profiles(profiles, item_count, feature_count, data, mask, transpose);
    CentroidRule rule(distances.rows(), profiles, feature_count, weights,
                      select_metric(metric));
    return agglomerate(item_count, distances.rows(), rule, search);
}

}  // namespace lacuna
