// Index sort by value.  A stable merge sort: equal values keep their input
// order, and a value that is not a number (which makes the comparison
// inconsistent) cannot send the sort out of bounds.  Longer arrays of
// numbers go through the radix sort, which gives the same order faster.
#include <algorithm>

#include "numeric/order_statistics.h"
#include "numeric/radix_sort_by_index.h"

namespace lacuna {

int compare_by_value(const double* values, int a, int b) {
    if (values[a] < values[b]) return -1;
    if (values[a] > values[b]) return 1;
    return 0;
}

void sort_by_index(int n, const double* values, int* index,
                   const RadixScratch* radix) {
    if (n <= 0) return;
    if (n >= kRadixThreshold) {
        const bool sorted = radix != nullptr && radix->capacity >= n
                                ? radix_sort_by_index(n, values, index, *radix)
                                : radix_sort_by_index(n, values, index);
        if (sorted) return;
    }
    for (int i = 0; i < n; ++i) index[i] = i;
    std::stable_sort(index, index + n, [values](int a, int b) {
        return compare_by_value(values, a, b) < 0;
    });
}

}  // namespace lacuna
