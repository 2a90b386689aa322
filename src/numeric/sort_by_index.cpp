// Index sort by value.  A stable merge sort: equal values keep their input
// order, and a value that is not a number (which makes the comparison
// inconsistent) cannot send the sort out of bounds.  Short and long arrays
// of numbers go through an insertion sort and a radix sort, which give the
// same order faster.
#include <algorithm>
#include <cmath>

#include "numeric/order_statistics.h"
#include "numeric/radix_sort_by_index.h"

namespace lacuna {

int compare_by_value(const double* values, int a, int b) {
    if (values[a] < values[b]) return -1;
    if (values[a] > values[b]) return 1;
    return 0;
}

namespace {

// Below this many values an insertion sort is the faster.
constexpr int kInsertionLimit = 48;

bool any_nan(int n, const double* values) {
    bool nan = false;
    for (int i = 0; i < n; ++i) nan = nan || std::isnan(values[i]);
    return nan;
}

// Stable insertion sort: a value moves only past strictly larger ones.
// Values that are all numbers are totally preordered, so this is the one
// order a stable sort can give.
void insertion_sort_by_index(int n, const double* values, int* index) {
    for (int i = 0; i < n; ++i) {
        const double v = values[i];
        int j = i;
        while (j > 0 && values[index[j - 1]] > v) {
            index[j] = index[j - 1];
            --j;
        }
        index[j] = i;
    }
}

}  // namespace

void sort_by_index(int n, const double* values, int* index,
                   const RadixScratch* radix) {
    if (n <= 0) return;
    if (n < kInsertionLimit && !any_nan(n, values)) {
        insertion_sort_by_index(n, values, index);
        return;
    }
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
