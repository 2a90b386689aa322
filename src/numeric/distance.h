// The eleven missing-value-aware distance measures, each over the features
// two items share.  Callers reach them through DistanceMeasure
// (numeric/distance_measure.h), which reads the metric code once; these
// are its plain one-pair implementations.
//
// Every measure takes feature_count, data1, data2, mask1, mask2, weights,
// item1, item2, transpose: item1 of (data1, mask1) against item2 of
// (data2, mask2), items as rows with transpose 0, otherwise as columns.
#pragma once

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

double euclidean_distance(int n, const double* const* data1,
                          const double* const* data2, const int* const* mask1,
                          const int* const* mask2, const double* weights,
                          int item1, int item2, int transpose);
double cityblock_distance(int n, const double* const* data1,
                          const double* const* data2, const int* const* mask1,
                          const int* const* mask2, const double* weights,
                          int item1, int item2, int transpose);
double pearson_distance(int n, const double* const* data1,
                        const double* const* data2, const int* const* mask1,
                        const int* const* mask2, const double* weights,
                        int item1, int item2, int transpose);
double abs_pearson_distance(int n, const double* const* data1,
                            const double* const* data2,
                            const int* const* mask1, const int* const* mask2,
                            const double* weights, int item1, int item2,
                            int transpose);
double uncentered_distance(int n, const double* const* data1,
                           const double* const* data2,
                           const int* const* mask1, const int* const* mask2,
                           const double* weights, int item1, int item2,
                           int transpose);
double abs_uncentered_distance(int n, const double* const* data1,
                               const double* const* data2,
                               const int* const* mask1,
                               const int* const* mask2, const double* weights,
                               int item1, int item2, int transpose);

// The scaled sums; total_weight is W, the sum of all feature_count
// weights in ascending order.  0 when the items share no weight.
double scaled_sqeuclidean_distance(int n, const double* const* data1,
                                   const double* const* data2,
                                   const int* const* mask1,
                                   const int* const* mask2,
                                   const double* weights, double total_weight,
                                   int item1, int item2, int transpose);
double scaled_euclidean_distance(int n, const double* const* data1,
                                 const double* const* data2,
                                 const int* const* mask1,
                                 const int* const* mask2,
                                 const double* weights, double total_weight,
                                 int item1, int item2, int transpose);
double scaled_cityblock_distance(int n, const double* const* data1,
                                 const double* const* data2,
                                 const int* const* mask1,
                                 const int* const* mask2,
                                 const double* weights, double total_weight,
                                 int item1, int item2, int transpose);

// The rank measures ignore the weights and work in `scratch`, which holds
// room for n features (RankScratch::ready_for(n)).
double spearman_distance(int n, const double* const* data1,
                         const double* const* data2, const int* const* mask1,
                         const int* const* mask2, int item1, int item2,
                         int transpose, const RankScratch& scratch);
double kendall_distance(int n, const double* const* data1,
                        const double* const* data2, const int* const* mask1,
                        const int* const* mask2, int item1, int item2,
                        int transpose, const RankScratch& scratch);

}  // namespace lacuna
