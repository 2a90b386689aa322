// One minus the weighted Pearson and uncentred correlations, plain and
// absolute.  All sums are gathered in one pass over the shared features.
#include "numeric/distance.h"
#include "numeric/distance_finish.h"
#include "numeric/feature_pairs.h"

namespace lacuna {
namespace {

// The sums over the shared features, closed by `finish`.  The sums are a
// local object handed to nobody, so they can live in registers.
template <class Sums, class Finish>
double measure(int n, const double* const* data1, const double* const* data2,
               const int* const* mask1, const int* const* mask2,
               const double* weights, int item1, int item2, int transpose,
               Finish finish) {
    Sums s;
    visit_shared_features(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, [&](double x, double y, int k) {
                              s.add(x, y, weights[k]);
                          });
    return finish(s);
}

}  // namespace

// Each starts on a cache line, so that the placement of its loop, and with
// it its speed, does not change with the code linked around it.
[[gnu::aligned(64)]]
[[gnu::noipa]] double pearson_distance(int n, const double* const* data1,
                        const double* const* data2, const int* const* mask1,
                        const int* const* mask2, const double* weights,
                        int item1, int item2, int transpose) {
    return measure<WeightedMoments>(
        n, data1, data2, mask1, mask2, weights, item1, item2, transpose,
        [](const WeightedMoments& m) { return pearson_from(m, false); });
}

[[gnu::aligned(64)]]
[[gnu::noipa]] double abs_pearson_distance(int n, const double* const* data1,
                            const double* const* data2, const int* const* mask1,
                            const int* const* mask2, const double* weights,
                            int item1, int item2, int transpose) {
    return measure<WeightedMoments>(
        n, data1, data2, mask1, mask2, weights, item1, item2, transpose,
        [](const WeightedMoments& m) { return pearson_from(m, true); });
}

[[gnu::aligned(64)]]
[[gnu::noipa]] double uncentered_distance(int n, const double* const* data1,
                           const double* const* data2, const int* const* mask1,
                           const int* const* mask2, const double* weights,
                           int item1, int item2, int transpose) {
    return measure<UncenteredSums>(
        n, data1, data2, mask1, mask2, weights, item1, item2, transpose,
        [](const UncenteredSums& s) { return uncentered_from(s, false); });
}

[[gnu::aligned(64)]]
[[gnu::noipa]] double abs_uncentered_distance(int n, const double* const* data1,
                               const double* const* data2, const int* const* mask1,
                               const int* const* mask2, const double* weights,
                               int item1, int item2, int transpose) {
    return measure<UncenteredSums>(
        n, data1, data2, mask1, mask2, weights, item1, item2, transpose,
        [](const UncenteredSums& s) { return uncentered_from(s, true); });
}

// The rows' one-pair functions (numeric/measure_table.h): the views
// unpacked into the measures of the raw matrices above, kept opaque to the
// optimiser (noipa) so that their machine code is what it is without the
// views around them.
double pearson_distance(const ItemView& x, int i, const ItemView& y, int j,
                        const PairContext& c) {
    return pearson_distance(x.feature_count(), x.data(), y.data(), x.mask(), y.mask(),
                            c.weights, i, j, x.transpose());
}

double abs_pearson_distance(const ItemView& x, int i, const ItemView& y, int j,
                            const PairContext& c) {
    return abs_pearson_distance(x.feature_count(), x.data(), y.data(), x.mask(), y.mask(),
                                c.weights, i, j, x.transpose());
}

double uncentered_distance(const ItemView& x, int i, const ItemView& y, int j,
                           const PairContext& c) {
    return uncentered_distance(x.feature_count(), x.data(), y.data(), x.mask(), y.mask(),
                               c.weights, i, j, x.transpose());
}

double abs_uncentered_distance(const ItemView& x, int i, const ItemView& y, int j,
                               const PairContext& c) {
    return abs_uncentered_distance(x.feature_count(), x.data(), y.data(), x.mask(), y.mask(),
                                   c.weights, i, j, x.transpose());
}

}  // namespace lacuna
