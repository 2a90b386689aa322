// Median by partial selection (C. A. R. Hoare, "Algorithm 65: Find",
// Communications of the ACM 4, 1961): a Hoare partition around a
// median-of-three pivot narrows [lo, hi] until it brackets the middle
// position(s).  The
// array is reordered only as far as the selection needs.
#include <utility>

#include "numeric/order_statistics.h"

namespace lacuna {

double median(int n, double* x) {
    const int nr = n / 2;
    const int nl = nr - 1;
    const bool even = (n == 2 * nr);

    if (n < 3) {
        if (n < 1) return 0.0;
        if (n == 1) return x[0];
        return (x[0] + x[1]) * 0.5;
    }

    int lo = 0;
    int hi = n - 1;
    do {
        // (lo + hi) / 2 without the sum, which overflows an int for more
        // than 2^30 values.
        const int mid = lo + (hi - lo) / 2;
        double a = x[lo];
        double b = x[hi];
        if (a > b) std::swap(a, b);
        double pivot = x[mid];
        if (pivot > b) {
            pivot = b;
        } else if (a > pivot) {
            pivot = a;
        }

        int i = lo;
        int j = hi;
        for (;;) {
            while (x[i] < pivot) ++i;
            while (x[j] > pivot) --j;
            if (i < j) {
                std::swap(x[i], x[j]);
                ++i;
                --j;
                if (i <= j) continue;
            }
            break;
        }

        if (even) {
            if (j == nl && i == nr) {
                // The two middle values straddle the partition: the largest
                // of the lower part and the smallest of the upper part.
                double xmax = x[0];
                for (int k = lo; k <= j; ++k) {
                    if (!(xmax > x[k])) xmax = x[k];
                }
                double xmin = x[n - 1];
                for (int k = i; k <= hi; ++k) {
                    if (!(x[k] > xmin)) xmin = x[k];
                }
                return (xmin + xmax) * 0.5;
            }
            if (j < nl) lo = i;
            if (i > nr) hi = j;
            if (i == j) {
                if (i == nl) lo = nl;
                if (j == nr) hi = nr;
            }
        } else {
            if (j < nr) lo = i;
            if (i > nr) hi = j;
            if (i == j && i == nr) return pivot;
        }
    } while (lo < hi - 1);

    if (even) return (x[nl] + x[nr]) * 0.5;
    if (x[lo] > x[hi]) std::swap(x[lo], x[hi]);
    return x[nr];
}

}  // namespace lacuna
