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
[[gnu::always_inline]] inline double measure(const ItemView& x, int i, const ItemView& y, int j,
                                             const double* weights, Finish finish) {
    Sums s;
    visit_shared_features(x.feature_count(), x.data(), y.data(), x.mask(), y.mask(), i, j,
                          x.transpose(), [&](double a, double b, int k) {
                              s.add(a, b, weights[k]);
                          });
    return finish(s);
}

}  // namespace

// Each starts on a cache line, so that the placement of its loop, and with
// it its speed, does not change with the code linked around it.
[[gnu::aligned(64)]]
double pearson_distance(const ItemView& x, int i, const ItemView& y, int j,
                        const PairContext& c) {
    return measure<WeightedMoments>(x, i, y, j, c.weights,
                          [](const WeightedMoments& m) { return pearson_from(m, false); });
}

[[gnu::aligned(64)]]
double abs_pearson_distance(const ItemView& x, int i, const ItemView& y, int j,
                            const PairContext& c) {
    return measure<WeightedMoments>(x, i, y, j, c.weights,
                          [](const WeightedMoments& m) { return pearson_from(m, true); });
}

[[gnu::aligned(64)]]
double uncentered_distance(const ItemView& x, int i, const ItemView& y, int j,
                           const PairContext& c) {
    return measure<UncenteredSums>(x, i, y, j, c.weights,
                          [](const UncenteredSums& s) { return uncentered_from(s, false); });
}

[[gnu::aligned(64)]]
double abs_uncentered_distance(const ItemView& x, int i, const ItemView& y, int j,
                               const PairContext& c) {
    return measure<UncenteredSums>(x, i, y, j, c.weights,
                          [](const UncenteredSums& s) { return uncentered_from(s, true); });
}

}  // namespace lacuna
