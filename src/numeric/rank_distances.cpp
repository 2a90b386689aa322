// One minus Spearman's rank correlation and one minus Kendall's tau-b, over
// the features both items have.  Neither uses the weights.  The rows'
// one-pair functions at the end unpack the views into the two measures of
// the raw matrices, kept opaque to the optimiser (noipa) so that their
// machine code is what it is without the views around them.
#include <cmath>

#include "numeric/distance.h"
#include "numeric/distance_finish.h"
#include "numeric/feature_pairs.h"
#include "numeric/kendall_counts.h"
#include "numeric/order_statistics.h"

namespace lacuna {

[[gnu::noipa]] double spearman_distance(int n, const double* const* data1,
                         const double* const* data2, const int* const* mask1,
                         const int* const* mask2, int item1, int item2,
                         int transpose, const RankScratch& scratch) {
    double* const xs = scratch.x.get();
    double* const ys = scratch.y.get();
    int m = 0;
    visit_shared_features(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, [&](double x, double y, int) {
                              xs[m] = x;
                              ys[m] = y;
                              ++m;
                          });
    if (m == 0) return 0.0;

    const RadixScratch* radix = scratch.radix.ok() ? &scratch.radix : nullptr;
    double* const rx = scratch.x_ranks.get();
    double* const ry = scratch.y_ranks.get();
    rank_values_into(m, xs, rx, scratch.order.get(), radix);
    rank_values_into(m, ys, ry, scratch.order.get(), radix);

    return spearman_from_ranks(rx, ry, m);
}

[[gnu::noipa]] double kendall_distance(int n, const double* const* data1,
                        const double* const* data2, const int* const* mask1,
                        const int* const* mask2, int item1, int item2,
                        int transpose, const RankScratch& scratch) {
    if (n < 1) return 0.0;
    const KendallCounts c =
        kendall_counts(n, data1, data2, mask1, mask2, item1, item2, transpose,
                       scratch.pairs.get(), scratch.merge_buffer.get());
    if (!c.any_pair) return 0.0;

    const double nx =
        static_cast<double>(c.concordant + c.discordant + c.ties_x_only);
    const double ny =
        static_cast<double>(c.concordant + c.discordant + c.ties_y_only);
    if (nx == 0.0) return 1.0;
    if (ny == 0.0) return 1.0;
    const double score = static_cast<double>(c.concordant - c.discordant);
    return 1.0 - score / std::sqrt(ny * nx);
}

double spearman_distance(const ItemView& x, int i, const ItemView& y, int j,
                         const PairContext& c) {
    return spearman_distance(x.feature_count(), x.data(), y.data(), x.mask(), y.mask(), i, j,
                             x.transpose(), *c.ranks);
}

double kendall_distance(const ItemView& x, int i, const ItemView& y, int j,
                        const PairContext& c) {
    return kendall_distance(x.feature_count(), x.data(), y.data(), x.mask(), y.mask(), i, j,
                            x.transpose(), *c.ranks);
}

}  // namespace lacuna
