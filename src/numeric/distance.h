// The eleven missing-value-aware distance measures, each over the features
// two items share.  Callers reach them through DistanceMeasure
// (numeric/distance_measure.h), which reads the metric code once; these
// are its plain one-pair implementations.
//
// The measures are rows of one table (numeric/measure_table.h): a code, a
// name, the one-pair function below, the sweep and panel forms where there
// are any, the scratch and the properties.
#pragma once

#include "numeric/item_view.h"
#include "numeric/kendall_counts.h"
#include "numeric/rank_scratch.h"

namespace lacuna {

// The measures by name; a metric code maps onto one of them.
enum class MeasureKind {
    euclidean,            // 'e', the weighted mean of squared differences,
                          // and every code outside the table
    cityblock,            // 'b', the weighted mean of absolute differences
    pearson,              // 'c'
    absolute_pearson,     // 'a'
    uncentered,           // 'u'
    absolute_uncentered,  // 'x'
    spearman,             // 's'
    kendall,              // 'k'
    // The peers' sums over the shared features, scaled by W / Wshared (W
    // the total feature weight, Wshared that of the shared features):
    // R dist's rule for missing values, scipy's measures on complete data.
    scaled_euclidean,     // 'E', sqrt(W / Wshared * sum w (x - y)^2)
    scaled_sqeuclidean,   // 'q', W / Wshared * sum w (x - y)^2
    scaled_cityblock,     // 'B', W / Wshared * sum w |x - y|
};

// The measure a metric code names (every unknown code: 'e').
MeasureKind measure_kind(char metric);

// True for the measures that are already a squared distance ('e', 'q'),
// whose values k-means++ takes as D^2 as they are.
bool is_squared_distance(MeasureKind kind);

// What a one-pair measure reads beside the two items: the feature weights
// (the weighted measures), their total W in ascending order (the scaled
// sums) and room for ranks (the rank measures, RankScratch::ready_for(n)).
struct PairContext {
    const double* weights = nullptr;
    double total_weight = 0.0;
    const RankScratch* ranks = nullptr;
};

// Item i of x against item j of y (views of one orientation and feature
// count): the one-pair measures, each over the features both items have.
double euclidean_distance(const ItemView& x, int i, const ItemView& y, int j,
                          const PairContext& c);
double cityblock_distance(const ItemView& x, int i, const ItemView& y, int j,
                          const PairContext& c);
double pearson_distance(const ItemView& x, int i, const ItemView& y, int j,
                        const PairContext& c);
double abs_pearson_distance(const ItemView& x, int i, const ItemView& y, int j,
                            const PairContext& c);
double uncentered_distance(const ItemView& x, int i, const ItemView& y, int j,
                           const PairContext& c);
double abs_uncentered_distance(const ItemView& x, int i, const ItemView& y, int j,
                               const PairContext& c);
// The rank measures ignore the weights.
double spearman_distance(const ItemView& x, int i, const ItemView& y, int j,
                         const PairContext& c);
double kendall_distance(const ItemView& x, int i, const ItemView& y, int j,
                        const PairContext& c);
// The scaled sums; 0 when the items share no weight.
double scaled_euclidean_distance(const ItemView& x, int i, const ItemView& y, int j,
                                 const PairContext& c);
double scaled_sqeuclidean_distance(const ItemView& x, int i, const ItemView& y, int j,
                                   const PairContext& c);
double scaled_cityblock_distance(const ItemView& x, int i, const ItemView& y, int j,
                                 const PairContext& c);

}  // namespace lacuna
