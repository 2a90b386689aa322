/*
 * Counts how the pairs of features shared by two items agree, disagree or tie, either by comparing
 * every pair or by sorting. kendall_counts chooses the way: short inputs or missing scratch go
 * straight to the double loop over the masked matrices, otherwise the shared values are first
 * gathered into `pairs`. Gathered values are sorted only if there are enough of them, none is NaN
 * and a buffer exists. The sorting way derives its counts from tie groups and merge-sort
 * inversions, so its two sorts and the tie counts between them must keep their order.
 */
#include "numeric/kendall_counts.h"

#include <cmath>
#include <cstddef>

#include "runtime/scratch.h"
#include "numeric/feature_pairs.h"

namespace lacuna {
namespace {

// Runs this long are sorted by insertion before merging starts.
constexpr int kInsertionRun = 16;

// Adds one pair's contribution.  Ordered comparisons: a value that is not
// a number equals nothing, so `!=` holds for it.
inline void count_pair(double xi, double yi, double xj, double yj,
                       KendallCounts& c) {
    if ((xi < xj && yi < yj) || (xi > xj && yi > yj)) ++c.concordant;
    if ((xi < xj && yi > yj) || (xi > xj && yi < yj)) ++c.discordant;
    // A pair tied in both x and y adds to no count. With a NaN in x and equal y values the pair
    // lands in ties_y_only, which the sorting formulas would not reproduce.
    if (xi == xj) {
        if (yi != yj) ++c.ties_x_only;
    } else if (yi == yj) {
        ++c.ties_y_only;
    }
}

template <class Layout>
KendallCounts counts_by_pairs_in(int n, const double* const* data1,
                                 const double* const* data2,
                                 const int* const* mask1,
                                 const int* const* mask2, int item1,
                                 int item2) {
    KendallCounts c;
    for (int i = 0; i < n; ++i) {
        if (!Layout::present(mask1, item1, i) ||
            !Layout::present(mask2, item2, i)) {
            continue;
        }
        const double xi = Layout::value(data1, item1, i);
        const double yi = Layout::value(data2, item2, i);
        // Stopping below i visits each unordered pair once and never pairs a feature with itself.
        for (int j = 0; j < i; ++j) {
            if (!Layout::present(mask1, item1, j) ||
                !Layout::present(mask2, item2, j)) {
                continue;
            }
            // Set for any two shared features, even when the pair then adds to no count, so it
            // tells "nothing to compare" apart from "all tied".
            c.any_pair = true;
            count_pair(xi, yi, Layout::value(data1, item1, j),
                       Layout::value(data2, item2, j), c);
        }
    }
    return c;
}

// Orders: by x then y, and by y alone.  Both strict weak orders for
// values that are numbers.
struct ByXThenY {
    static bool before(const ValuePair& a, const ValuePair& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    }
};
struct ByY {
    static bool before(const ValuePair& a, const ValuePair& b) {
        return a.y < b.y;
    }
};

// Stable insertion sort of v[0..count-1]; returns the number of pairs it
// put right, each a pair whose later element comes strictly before the
// earlier one.
template <class Order>
std::int64_t insertion_sort(ValuePair* v, int count) {
    std::int64_t inversions = 0;
    for (int i = 1; i < count; ++i) {
        const ValuePair moving = v[i];
        int j = i;
        // The strict test stops at an equal element, which keeps the sort stable and keeps ties
        // out of the inversion count.
        while (j > 0 && Order::before(moving, v[j - 1])) {
            v[j] = v[j - 1];
            --j;
        }
        // The element passed i - j larger ones. In 1, 4, 5, 2 the 2 moves from index 3 to index 1
        // and adds 2.
        inversions += i - j;
        v[j] = moving;
    }
    return inversions;
}

// Stable bottom-up merge sort of v[0..m-1] through `buffer`; returns the
// number of inverted pairs (later element strictly before the earlier).
// The result ends in v.
template <class Order>
std::int64_t merge_sort(ValuePair* v, ValuePair* buffer, int m) {
    std::int64_t inversions = 0;
    for (int start = 0; start < m; start += kInsertionRun) {
        const int count = m - start < kInsertionRun ? m - start : kInsertionRun;
        inversions += insertion_sort<Order>(v + start, count);
    }
    // Sizes as size_t: widths and run ends may pass the largest int.
    const auto total = static_cast<std::size_t>(m);
    ValuePair* from = v;
    ValuePair* to = buffer;
    for (std::size_t width = kInsertionRun; width < total; width *= 2) {
        for (std::size_t start = 0; start < total; start += 2 * width) {
            // Compares with the remaining length so that a short tail stays in bounds. For 40
            // elements at width 16, the run starting at 32 has only 8 left, so middle and end are
            // both 40 and the tail is just copied across.
            const std::size_t middle =
                width < total - start ? start + width : total;
            const std::size_t end =
                width < total - middle ? middle + width : total;
            std::size_t left = start;
            std::size_t right = middle;
            std::size_t out = start;
            while (left < middle && right < end) {
                if (Order::before(from[right], from[left])) {
                    // The left run is sorted, so everything still waiting in it is also strictly
                    // greater than from[right]; all those pairs are counted at once. On a tie the
                    // left element goes first and nothing is counted.
                    inversions += static_cast<std::int64_t>(middle - left);
                    to[out++] = from[right++];
                } else {
                    to[out++] = from[left++];
                }
            }
            while (left < middle) to[out++] = from[left++];
            while (right < end) to[out++] = from[right++];
        }
        // Each pass has written all the elements to `to`, tails included, so the roles can simply
        // be exchanged.
        ValuePair* swap = from;
        from = to;
        to = swap;
    }
    // After an odd number of passes the result lies in the buffer: 20 elements take one pass and
    // are copied back, 40 take two and are already in v.
    if (from != v) {
        for (std::size_t i = 0; i < total; ++i) v[i] = from[i];
    }
    return inversions;
}

// Number of unordered pairs within runs of equal neighbours in sorted v.
template <class Same>
std::int64_t tied_pairs(const ValuePair* v, int m, Same same) {
    std::int64_t pairs = 0;
    int run_start = 0;
    for (int i = 1; i <= m; ++i) {
        // Testing i == m first closes the last run without reading past the end.
        if (i == m || !same(v[run_start], v[i])) {
            const std::int64_t run = i - run_start;
            // A run of 3 equal elements gives 3 pairs, a run of 1 gives none. The 64-bit `run`
            // keeps the product from overflowing an int.
            pairs += run * (run - 1) / 2;
            run_start = i;
        }
    }
    return pairs;
}

}  // namespace

KendallCounts kendall_counts_by_pairs(int n, const double* const* data1,
                                      const double* const* data2,
                                      const int* const* mask1,
                                      const int* const* mask2, int item1,
                                      int item2, int transpose) {
    return transpose == 0
               ? counts_by_pairs_in<RowItems>(n, data1, data2, mask1, mask2,
                                              item1, item2)
               : counts_by_pairs_in<ColumnItems>(n, data1, data2, mask1,
                                                 mask2, item1, item2);
}

KendallCounts kendall_counts_of_pairs(int m, const ValuePair* pairs) {
    KendallCounts c;
    c.any_pair = m >= 2;
    for (int i = 1; i < m; ++i) {
        const double xi = pairs[i].x;
        const double yi = pairs[i].y;
        for (int j = 0; j < i; ++j) count_pair(xi, yi, pairs[j].x, pairs[j].y, c);
    }
    return c;
}

KendallCounts kendall_counts_by_sorting(int m, ValuePair* pairs,
                                        ValuePair* buffer) {
    KendallCounts c;
    if (m < 2) return c;
    c.any_pair = true;
    merge_sort<ByXThenY>(pairs, buffer, m);
    // Both counts involving x must be taken now, while equal x values are neighbours; the sort by
    // y below breaks up those runs.
    const std::int64_t tied_x = tied_pairs(
        pairs, m, [](const ValuePair& a, const ValuePair& b) { return a.x == b.x; });
    const std::int64_t tied_both =
        tied_pairs(pairs, m, [](const ValuePair& a, const ValuePair& b) {
            return a.x == b.x && a.y == b.y;
        });
    // With x ascending and y ascending within equal x, a pair out of order
    // in y has x strictly ordered one way and y strictly the other.
    c.discordant = merge_sort<ByY>(pairs, buffer, m);
    // Needs the order left by the second sort, where equal y values are neighbours.
    const std::int64_t tied_y = tied_pairs(
        pairs, m, [](const ValuePair& a, const ValuePair& b) { return a.y == b.y; });

    const std::int64_t all_pairs = static_cast<std::int64_t>(m) * (m - 1) / 2;
    c.ties_x_only = tied_x - tied_both;
    c.ties_y_only = tied_y - tied_both;
    // Pairs tied in both were subtracted twice, so they are added back once. For (1,1), (1,1),
    // (1,2), (2,1) there are 6 pairs, 3 tied in x, 3 in y, 1 in both and 1 discordant, which
    // leaves 6 - 3 - 3 + 1 - 1 = 0 concordant.
    c.concordant =
        all_pairs - tied_x - tied_y + tied_both - c.discordant;
    return c;
}

KendallCounts kendall_counts(int n, const double* const* data1,
                             const double* const* data2,
                             const int* const* mask1, const int* const* mask2,
                             int item1, int item2, int transpose,
                             ValuePair* pairs, ValuePair* buffer) {
    // The shared features cannot outnumber n, so a small n could never reach the sorting way and
    // gathering is skipped.
    if (n < kKendallSortingThreshold || pairs == nullptr) {
        return kendall_counts_by_pairs(n, data1, data2, mask1, mask2, item1,
                                       item2, transpose);
    }
    int m = 0;
    bool any_nan = false;
    visit_shared_features(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, [&](double x, double y, int) {
                              // The visitor runs at most once per feature, so m stays within the n
                              // pairs the array holds.
                              pairs[m].x = x;
                              pairs[m].y = y;
                              any_nan = any_nan || std::isnan(x) || std::isnan(y);
                              ++m;
                          });
    // The masks may have left too few pairs even when n is large. The loop then runs on the
    // gathered values, which also covers NaN, for which the sort orders are not valid.
    if (any_nan || m < kKendallSortingThreshold || buffer == nullptr) {
        return kendall_counts_of_pairs(m, pairs);
    }
    return kendall_counts_by_sorting(m, pairs, buffer);
}

KendallCounts kendall_counts(int n, const double* const* data1,
                             const double* const* data2,
                             const int* const* mask1, const int* const* mask2,
                             int item1, int item2, int transpose) {
    auto pairs = n < kKendallSortingThreshold ? Scratch<ValuePair>()
                                              : Scratch<ValuePair>::allocate_int(n);
    // Tried only once `pairs` was obtained, since a buffer alone is of no use; without it the
    // gathered pairs still go through the double loop.
    auto buffer = pairs ? Scratch<ValuePair>::allocate_int(n) : Scratch<ValuePair>();
    return kendall_counts(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, pairs.get(), buffer.get());
}

}  // namespace lacuna
