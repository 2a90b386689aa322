#include "tree/profile_clusters.h"

#include <cmath>
#include <cstring>


namespace lacuna {
namespace {

// Counts of present values add as 32-bit ints, wrapping rather than
// overflowing (they stay far below that).
int add_counts(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

// Measures whose value has the same bits for (a, b) and (b, a): the sums of
// per-feature terms that are themselves symmetric.
// Sums of squared or absolute differences, and the peers' scalings of them,
// are the same bits either way round; the panels' one-sided queries serve
// them.
bool bit_symmetric(MeasureKind kind) {
    switch (kind) {
        case MeasureKind::euclidean:
        case MeasureKind::cityblock:
        case MeasureKind::scaled_euclidean:
        case MeasureKind::scaled_sqeuclidean:
        case MeasureKind::scaled_cityblock:
            return true;
        default:
            return false;
    }
}

}  // namespace

ProfileClusters::ProfileClusters(const ItemView& items, const DistanceMeasure& measure,
                                 ProfileLinkage linkage, const SlotNames& names,
                                 const MeasureTeam& helpers, ThreadTeam& team)
    : feature_count_(items.feature_count()), measure_(measure), linkage_(linkage),
      names_(names), helpers_(helpers), team_(team),
      symmetric_(bit_symmetric(measure.kind())),
      profiles_(RowMatrix::rectangle(items.item_count(), items.feature_count(), true)),
      sizes_(Scratch<int>::allocate_int(items.item_count())) {
    if (!ok()) return;
    for (int i = 0; i < items.item_count(); ++i) {
        sizes_[i] = 1;
        double* values = profiles_.values()[i];
        int* counts = profiles_.mask()[i];
        for (int f = 0; f < feature_count_; ++f) {
            const bool present = items.present(i, f);
            counts[f] = present ? 1 : 0;
            values[f] = present ? items.value(i, f) : 0.0;
        }
    }
    if (symmetric_ && measure.path() == ManyPath::sweep) {
        panels_ = ProfilePanels(measure.kind(), measure.weights(), feature_count_, profiles_,
                                false);
    }
}

// The panels leave a NaN where the pair's own measure decides; blocks
// without one are passed over with one test each.
void ProfileClusters::measure_nans_pair_by_pair(int s, int first, int end, double* out) const {
    constexpr int kBlock = 8;
    const ItemView all = view(0, profiles_.row_count());
    for (int block = first; block < end; block += kBlock) {
        const int stop = block + kBlock < end ? block + kBlock : end;
        bool any_nan = false;
        for (int j = block; j < stop; ++j) any_nan |= std::isnan(out[j]);
        if (!any_nan) continue;
        for (int j = block; j < stop; ++j) {
            if (j != s && std::isnan(out[j])) out[j] = measure_(all, s, all, j);
        }
    }
}

double ProfileClusters::scaled(int a, int b, double value) const {
    if (linkage_ != ProfileLinkage::ward) return value;
    const double na = static_cast<double>(sizes_[a]);
    const double nb = static_cast<double>(sizes_[b]);
    return std::sqrt(2.0 * na * nb / (na + nb)) * value;  // as scale_for_ward
}

// out[j] = scaled(s, j, out[j]) for j in [first, end).  The factor depends
// on the other cluster's size only, and most clusters are small: the
// factors of the small sizes are computed once per call, by scaled()'s
// formula, so every factor has its bits.
void ProfileClusters::scale_for_ward(int s, int first, int end, double* out) const {
    constexpr int kTabled = 64;
    double factor[kTabled];
    for (int size = 1; size < kTabled; ++size) {
        const double na = static_cast<double>(sizes_[s]);
        const double nb = static_cast<double>(size);
        factor[size] = std::sqrt(2.0 * na * nb / (na + nb));
    }
    for (int j = first; j < end; ++j) {
        const int size = sizes_[j];
        out[j] = size > 0 && size < kTabled ? factor[size] * out[j] : scaled(s, j, out[j]);
    }
}

double ProfileClusters::distance(int a, int b) const {
    const ItemView all = view(0, profiles_.row_count());
    const double value = names_.name(a) < names_.name(b) ? measure_(all, a, all, b)
                                                         : measure_(all, b, all, a);
    return scaled(a, b, value);
}

void ProfileClusters::distances_from(int s, int first, int end, double* out) const {
    if (first >= end) return;
    const int count = end - first;
    if (symmetric_) {
        const ItemView all = view(0, profiles_.row_count());
        const ItemView part = view(first, count);
        const bool packed_in_order = panels_.ok() && panels_.in_slot_order();
        if (packed_in_order || (panels_.ok() && end == panels_.count())) {
            // One query from slot 0 on: the panels compute the slots below
            // `first` too, at a fraction of the sweep's cost per pair.
            if (packed_in_order) {
                panels_.distances_below(s, end, out, lanes_);
            } else {
                panels_.distances(s, out, lanes_);
            }
            measure_nans_pair_by_pair(s, first, end, out);
        } else if (helpers_.splits(count)) {
            helpers_.distances_to_many(team_, measure_, all, s, part, count, out + first);
        } else {
            measure_.distances_to_many(all, s, part, count, out + first);
        }
        if (linkage_ == ProfileLinkage::ward) scale_for_ward(s, first, end, out);
        return;
    }
    for (int j = first; j < end; ++j) {
        if (j != s) out[j] = distance(s, j);
    }
}

void ProfileClusters::join(int kept, int absorbed, int) {
    if (panels_.ok() && panels_.in_slot_order()) panels_.put_complete_first();
    const double* from_values = profiles_.values()[absorbed];
    const int* from_counts = profiles_.mask()[absorbed];
    double* values = profiles_.values()[kept];
    int* counts = profiles_.mask()[kept];
    for (int f = 0; f < feature_count_; ++f) {
        const int from_count = from_counts[f];
        const int own_count = counts[f];
        if (from_count == 0) continue;
        if (own_count == 0) {
            values[f] = from_values[f];
            counts[f] = from_count;
            continue;
        }
        if (linkage_ == ProfileLinkage::median) {
            values[f] = 0.5 * values[f] + 0.5 * from_values[f];
            continue;
        }
        const int count = add_counts(own_count, from_count);
        const double sum = static_cast<double>(own_count) * values[f] +
                           static_cast<double>(from_count) * from_values[f];
        values[f] = sum / static_cast<double>(count);
        counts[f] = count;
    }
    sizes_[kept] += sizes_[absorbed];
    if (panels_.ok()) {
        panels_.remove(absorbed);
        panels_.changed(kept);
    }
}

void ProfileClusters::move(int from, int to) {
    profiles_.swap_rows(from, to);
    sizes_[to] = sizes_[from];
    if (panels_.ok()) panels_.moved(from, to);
}

}  // namespace lacuna
