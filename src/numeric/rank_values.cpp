// 0-based ranks; a run of equal values shares the mean of its ranks, so the
// order in which the sort leaves ties does not matter.
#include "numeric/order_statistics.h"

namespace lacuna {

void rank_values_into(int n, const double* values, double* rank, int* index,
                      const RadixScratch* radix) {
    sort_by_index(n, values, index, radix);
    for (int i = 0; i < n; ++i) rank[index[i]] = i;

    int i = 0;
    while (i < n) {
        const double v = values[index[i]];
        int j = i + 1;
        while (j < n && values[index[j]] == v) ++j;
        const double shared = (j - i - 1) * 0.5 + rank[index[i]];
        for (int k = i; k < j; ++k) rank[index[k]] = shared;
        i = j;
    }
}

Scratch<double> rank_values(int n, const double* values) {
    auto rank = Scratch<double>::allocate_int(n);
    if (!rank) return rank;
    auto index = Scratch<int>::allocate_int(n);
    if (!index) return Scratch<double>();
    rank_values_into(n, values, rank.get(), index.get());
    return rank;
}

}  // namespace lacuna
