#include "numeric/distance_measure.h"

#include <cmath>
#include <cstddef>

namespace lacuna {

DistanceMeasure::DistanceMeasure(char metric, const double* weights,
                                 int feature_count, int sweep_width,
                                 ManyPath path)
    : metric_(metric), feature_count_(feature_count), row_(&measure_row_of_code(metric)),
      kind_(row_->kind), pair_(row_->pair), weights_(weights), path_(path) {
    if (row_->close == DifferenceClose::scaled || row_->close == DifferenceClose::scaled_root) {
        // In ascending order, as the shared weight of a complete pair is
        // summed: the scale of such a pair is then exactly 1.
        if (weights != nullptr) {
            for (int k = 0; k < feature_count; ++k) total_weight_ += weights[k];
        }
    }
    if (row_->scratch == MeasureScratch::spearman_ranks) {
        ranks_ = RankScratch::for_spearman(feature_count);
        ok_ = ranks_.ok();
    } else if (row_->scratch == MeasureScratch::kendall_ranks) {
        ranks_ = RankScratch::for_kendall(feature_count);
    }
    if (row_->sweep != nullptr && path == ManyPath::sweep && sweep_width > 0) {
        std::size_t bytes = 0;
        // malloc's alignment suits every sums type (all doubles and a bool).
        if (checked_bytes(static_cast<std::size_t>(sweep_width),
                          sweep_sums_size(), bytes)) {
            sweep_sums_ = Scratch<unsigned char>::allocate(bytes);
        }
    }
}

void DistanceMeasure::sweep(const ItemView& x, int i, const ItemView& y, int count,
                            double* distances) const {
    const PairContext context{weights_, total_weight_, &ranks_};
    row_->sweep(sweep_sums_.get(), x, i, y, count, context, distances);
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
