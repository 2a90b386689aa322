/*
 * Takes the rank measures' buffers for one feature count: Spearman's five arrays must all succeed,
 * while the radix keys and Kendall's two arrays may fail without clearing ok_.
 */
#include "numeric/rank_scratch.h"

#include "numeric/order_statistics.h"

namespace lacuna {

RankScratch RankScratch::for_spearman(int n) {
    const int count = n > 0 ? n : 0;
    RankScratch s;
    s.x = Scratch<double>::allocate_int(count);
    s.y = Scratch<double>::allocate_int(count);
    s.x_ranks = Scratch<double>::allocate_int(count);
    s.y_ranks = Scratch<double>::allocate_int(count);
    s.order = Scratch<int>::allocate_int(count);
    s.ok_ = s.x.ok() && s.y.ok() && s.x_ranks.ok() && s.y_ranks.ok() &&
            s.order.ok();
    if (s.ok_ && count >= kRadixThreshold) s.radix = RadixScratch::allocate(count);
    return s;
}

RankScratch RankScratch::for_kendall(int n) {
    RankScratch s;
    if (n >= kKendallSortingThreshold) {
        s.pairs = Scratch<ValuePair>::allocate_int(n);
        // The merge buffer is requested only once the pair array is held.
        if (s.pairs) s.merge_buffer = Scratch<ValuePair>::allocate_int(n);
    }
    return s;
}

}  // namespace lacuna
