// The library's distance measure called the way the tests compare with
// it: one pair of items of row-pointer matrices, in either orientation.
#pragma once

#include "numeric/distance_measure.h"
#include "numeric/item_view.h"

namespace lacuna_test {

// A view of matrices whose items have n features; the item count is not
// needed to measure one pair.
inline lacuna::ItemView view_of(int n, const double* const* data,
                                const int* const* mask, int transpose) {
    return transpose == 0 ? lacuna::ItemView(0, n, data, mask, 0)
                          : lacuna::ItemView(n, 0, data, mask, 1);
}

// Item item1 of (data1, mask1) against item2 of (data2, mask2).
inline double pair_distance(char metric, int n, const double* const* data1,
                            const double* const* data2,
                            const int* const* mask1, const int* const* mask2,
                            const double* weights, int item1, int item2,
                            int transpose) {
    const lacuna::DistanceMeasure measure(metric, weights, n);
    return measure(view_of(n, data1, mask1, transpose), item1,
                   view_of(n, data2, mask2, transpose), item2);
}

// The measure of `metric` as a callable with pair_distance's arguments
// after the code.
inline auto measure_of(char metric) {
    return [metric](int n, const double* const* data1,
                    const double* const* data2, const int* const* mask1,
                    const int* const* mask2, const double* weights, int item1,
                    int item2, int transpose) {
        return pair_distance(metric, n, data1, data2, mask1, mask2, weights,
                             item1, item2, transpose);
    };
}

}  // namespace lacuna_test
