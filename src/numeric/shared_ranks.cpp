#include "numeric/shared_ranks.h"

namespace lacuna {

void shared_ranks(const int* sorted, int count, const double* key,
                  std::size_t key_stride, const unsigned char* shared,
                  const int* position, int* buffer, double* ranks) {
    // The shared features in the order of their values.
    int m = 0;
    for (int q = 0; q < count; ++q) {
        const int f = sorted[q];
        buffer[m] = f;
        m += shared[f] != 0 ? 1 : 0;
    }
    // Runs of equal values share (j - i - 1) / 2 + i, as in rank_values.
    int i = 0;
    while (i < m) {
        const double v = key[static_cast<std::size_t>(buffer[i]) * key_stride];
        int j = i + 1;
        while (j < m && key[static_cast<std::size_t>(buffer[j]) * key_stride] == v) ++j;
        const double rank = (j - i - 1) * 0.5 + static_cast<double>(i);
        for (int q = i; q < j; ++q) ranks[position[buffer[q]]] = rank;
        i = j;
    }
}

}  // namespace lacuna
