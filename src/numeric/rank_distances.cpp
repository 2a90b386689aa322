// One minus Spearman's rank correlation and one minus Kendall's tau-b, over
// the features both items have.  Neither uses the weights.
#include <cmath>

#include "numeric/distance.h"
#include "numeric/distance_finish.h"
#include "numeric/feature_pairs.h"
#include "numeric/kendall_counts.h"
#include "numeric/order_statistics.h"

namespace lacuna {

double spearman_distance(const ItemView& view1, int item1, const ItemView& view2, int item2,
                         const PairContext& c) {
    const RankScratch& scratch = *c.ranks;
    double* const xs = scratch.x.get();
    double* const ys = scratch.y.get();
    int m = 0;
    visit_shared_features(view1.feature_count(), view1.data(), view2.data(), view1.mask(),
                          view2.mask(), item1, item2, view1.transpose(),
                          [&](double x, double y, int) {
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

double kendall_distance(const ItemView& view1, int item1, const ItemView& view2, int item2,
                        const PairContext& context) {
    const int n = view1.feature_count();
    if (n < 1) return 0.0;
    const RankScratch& scratch = *context.ranks;
    const KendallCounts c =
        kendall_counts(n, view1.data(), view2.data(), view1.mask(), view2.mask(), item1, item2,
                       view1.transpose(), scratch.pairs.get(), scratch.merge_buffer.get());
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

}  // namespace lacuna
