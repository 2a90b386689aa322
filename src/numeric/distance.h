// The eight missing-value-aware distance measures and their selector.
#pragma once

namespace lacuna {

// feature_count, data1, data2, mask1, mask2, weights, item1, item2,
// transpose.  With transpose 0 an item is a row, otherwise a column.
using DistanceFunction = double (*)(int, const double* const*,
                                    const double* const*, const int* const*,
                                    const int* const*, const double*, int,
                                    int, int);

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
double spearman_distance(int n, const double* const* data1,
                         const double* const* data2, const int* const* mask1,
                         const int* const* mask2, const double* weights,
                         int item1, int item2, int transpose);
double kendall_distance(int n, const double* const* data1,
                        const double* const* data2, const int* const* mask1,
                        const int* const* mask2, const double* weights,
                        int item1, int item2, int transpose);

// Any code outside the table selects euclidean_distance.
DistanceFunction select_metric(char metric);

}  // namespace lacuna
