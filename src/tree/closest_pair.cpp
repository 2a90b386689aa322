#include "tree/closest_pair.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace lacuna {
SlotPair find_closest_pair(int slot_count, double* const* distances) {
    SlotPair best{1, 0, distances[1][0]};
    for (int q = 1; q < slot_count; ++q) {
        const double* row = distances[q];
        for (int p = 0; p < q; ++p) {
            if (row[p] < best.distance) best = SlotPair{q, p, row[p]};
        }
    }
    return best;
}

RowMinima RowMinima::build(int slot_count, double* const* distances,
                           ThreadTeam& team) {
    RowMinima minima;
    if (slot_count < 2) return minima;
    const auto count = static_cast<std::size_t>(slot_count);
    minima.values_ = Scratch<double>::allocate(count);
    if (!minima.values_) return minima;
    minima.columns_ = Scratch<int>::allocate(count);
    if (!minima.columns_) return minima;
    minima.distances_ = distances;
    const std::size_t parts = team.size();
    team.run(parts, parts, [&](std::size_t first_part, std::size_t end_part) noexcept {
        for (std::size_t p = first_part; p < end_part; ++p) {
            for (std::size_t q = p == 0 ? parts : p; q < count; q += parts) {
                minima.rescan(static_cast<int>(q));
            }
        }
    });
    return minima;
}

SlotPair RowMinima::closest(int slot_count) {
    for (;;) {
        // Same start and the same strict test as the full scan; a row
        // without numbers holds NaN, which never replaces the best.
        SlotPair best{1, 0, distances_[1][0]};
        for (int q = 1; q < slot_count; ++q) {
            if (values_[q] < best.distance) best = SlotPair{q, columns_[q], values_[q]};
        }
        if (best.lower != kBounded) return best;
        rescan(best.higher);
    }
}

// One pass: the smallest number of each block of eight columns (two
// independent chains), and the first block whose smallest lies strictly
// below that of every block before it.  The row's first minimum lies in
// the last such block: every earlier column holds a larger value or none.
// Then the first column of that block equal to it, with that entry's own
// bits (the comparisons give the smallest value whatever their order, up
// to the sign of a zero).
void RowMinima::rescan(int row) {
    const double* entries = distances_[row];
    const double inf = std::numeric_limits<double>::infinity();
    constexpr int kBlock = 8;
    double smallest = inf;
    int block = -1;
    int p = 0;
    for (; p + kBlock <= row; p += kBlock) {
        double a = entries[p] < inf ? entries[p] : inf;
        double b = entries[p + 4] < inf ? entries[p + 4] : inf;
        for (int k = 1; k < 4; ++k) {
            a = entries[p + k] < a ? entries[p + k] : a;
            b = entries[p + 4 + k] < b ? entries[p + 4 + k] : b;
        }
        a = b < a ? b : a;
        if (a < smallest) {
            smallest = a;
            block = p;
        }
    }
    for (; p < row; ++p) {
        if (entries[p] < smallest) {
            smallest = entries[p];
            block = p;
        }
    }
    // No entry below infinity: an infinity, if any, is the minimum.
    const int first = block < 0 ? 0 : block;
    for (p = first; p < row; ++p) {
        if (entries[p] == smallest) {
            columns_[row] = p;
            values_[row] = entries[p];
            return;
        }
    }
    columns_[row] = kNone;
    values_[row] = std::nan("");
}

void RowMinima::row_moved(int from, int to, int changed) {
    columns_[to] = columns_[from];
    values_[to] = values_[from];
    // A minimum in a column the row no longer has bounds what is left.
    if (columns_[to] >= to) columns_[to] = kBounded;
    columns_changed(to, changed);
}

}  // namespace lacuna
