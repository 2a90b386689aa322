// Walks the features two items share: for each feature k in ascending order
// where both values are present, hands (x_k, y_k, k) to a visitor.  The
// orientation test is made once per call, not once per feature, and a value
// is read only after its mask entry said it is present.
#pragma once

#include "numeric/item_view.h"

namespace lacuna {

// Always inlined: the visitor's sums then stay in registers instead of
// going through memory at every feature.
template <class Layout, class Visit>
[[gnu::always_inline]] inline void visit_shared_features_in(int n, const double* const* data1,
                                     const double* const* data2,
                                     const int* const* mask1,
                                     const int* const* mask2, int item1,
                                     int item2, Visit&& visit) {
    for (int k = 0; k < n; ++k) {
        if (Layout::present(mask1, item1, k) &&
            Layout::present(mask2, item2, k)) {
            visit(Layout::value(data1, item1, k),
                  Layout::value(data2, item2, k), k);
        }
    }
}

template <class Visit>
[[gnu::always_inline]] inline void visit_shared_features(int n, const double* const* data1,
                                  const double* const* data2,
                                  const int* const* mask1,
                                  const int* const* mask2, int item1,
                                  int item2, int transpose, Visit&& visit) {
    if (transpose == 0) {
        // An item is one row: its row pointers are read once, not once per
        // feature (the compiler cannot know the visitor leaves them alone).
        const double* const x = data1[item1];
        const double* const y = data2[item2];
        const int* const x_present = mask1[item1];
        const int* const y_present = mask2[item2];
        for (int k = 0; k < n; ++k) {
            if (x_present[k] != 0 && y_present[k] != 0) visit(x[k], y[k], k);
        }
    } else {
        visit_shared_features_in<ColumnItems>(n, data1, data2, mask1, mask2,
                                              item1, item2, visit);
    }
}

// The sums of item i of x and item j of y (views of one orientation and
// feature count) over the features they share: Sums::add(x_k, y_k, w_k) in
// ascending feature order.  The sums are a local object handed to nobody,
// so they live in registers.
template <class Sums>
[[gnu::always_inline]] inline Sums shared_feature_sums(const ItemView& x, int i,
                                                       const ItemView& y, int j,
                                                       const double* weights) {
    Sums s;
    visit_shared_features(x.feature_count(), x.data(), y.data(), x.mask(), y.mask(), i, j,
                          x.transpose(), [&](double a, double b, int k) {
                              s.add(a, b, weights[k]);
                          });
    return s;
}

}  // namespace lacuna
