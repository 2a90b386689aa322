#include "numeric/distance_measure.h"

#include <cmath>
#include <cstddef>

namespace lacuna {

// Bytes of the largest per-pair sums of the sweep (distance_sweep.cpp).
std::size_t sweep_sums_size();

MeasureKind measure_kind(char metric) {
    switch (metric) {
        case 'a': return MeasureKind::absolute_pearson;
        case 'b': return MeasureKind::cityblock;
        case 'c': return MeasureKind::pearson;
        case 'k': return MeasureKind::kendall;
        case 's': return MeasureKind::spearman;
        case 'u': return MeasureKind::uncentered;
        case 'x': return MeasureKind::absolute_uncentered;
        case 'E': return MeasureKind::scaled_euclidean;
        case 'q': return MeasureKind::scaled_sqeuclidean;
        case 'B': return MeasureKind::scaled_cityblock;
        default: return MeasureKind::euclidean;
    }
}

bool is_squared_distance(MeasureKind kind) {
    return kind == MeasureKind::euclidean || kind == MeasureKind::scaled_sqeuclidean;
}

namespace {

bool is_scaled(MeasureKind kind) {
    return kind == MeasureKind::scaled_euclidean ||
           kind == MeasureKind::scaled_sqeuclidean ||
           kind == MeasureKind::scaled_cityblock;
}

}  // namespace

bool has_sweep(MeasureKind kind) {
    return kind != MeasureKind::spearman && kind != MeasureKind::kendall;
}

DistanceMeasure::DistanceMeasure(char metric, const double* weights,
                                 int feature_count, int sweep_width,
                                 ManyPath path)
    : metric_(metric), feature_count_(feature_count), kind_(measure_kind(metric)),
      weights_(weights), path_(path) {
    if (is_scaled(kind_) && weights != nullptr) {
        // In ascending order, as the shared weight of a complete pair is
        // summed: the scale of such a pair is then exactly 1.
        for (int k = 0; k < feature_count; ++k) total_weight_ += weights[k];
    }
    if (kind_ == MeasureKind::spearman) {
        ranks_ = RankScratch::for_spearman(feature_count);
        ok_ = ranks_.ok();
    } else if (kind_ == MeasureKind::kendall) {
        ranks_ = RankScratch::for_kendall(feature_count);
    }
    if (has_sweep(kind_) && path == ManyPath::sweep && sweep_width > 0) {
        std::size_t bytes = 0;
        // malloc's alignment suits every sums type (all doubles and a bool).
        if (checked_bytes(static_cast<std::size_t>(sweep_width),
                          sweep_sums_size(), bytes)) {
            sweep_sums_ = Scratch<unsigned char>::allocate(bytes);
        }
    }
}

void DistanceMeasure::distances_to_many(const ItemView& x, int i,
                                        const ItemView& y, int count,
                                        double* distances) const {
    const bool swept = sweeps();
    if (swept) sweep(x, i, y, count, distances);
    for (int j = 0; j < count; ++j) {
        // A NaN of the sweep is taken from the one-pair measure, whose
        // operand order decides which NaN comes out.
        if (!swept || std::isnan(distances[j])) distances[j] = (*this)(x, i, y, j);
    }
}

}  // namespace lacuna
