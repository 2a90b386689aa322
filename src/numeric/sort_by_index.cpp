// Index sort by value.  A stable merge sort: equal values keep their input
// order, and a value that is not a number (which makes the comparison
// inconsistent) cannot send the sort out of bounds.
#include <algorithm>

#include "numeric/order_statistics.h"

namespace lacuna {

int compare_by_value(const double* values, int a, int b) {
    if (values[a] < values[b]) return -1;
    if (values[a] > values[b]) return 1;
    return 0;
}

void sort_by_index(int n, const double* values, int* index) {
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) index[i] = i;
    std::stable_sort(index, index + n, [values](int a, int b) {
        return compare_by_value(values, a, b) < 0;
    });
}

}  // namespace lacuna
