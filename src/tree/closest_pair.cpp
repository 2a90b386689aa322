#include "tree/closest_pair.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace lacuna {
namespace {

// Where a running minimum over v[begin .. end-1], started at `start` and
// replaced only by a strictly smaller value, ends: the first position that
// holds the smallest value, if that lies below start; -1 otherwise (NaN
// never replaces it).  In one pass over blocks of eight, each block's
// smallest from two independent chains: the position lies in the last
// block whose smallest was strictly below all before it, since every
// earlier position holds a larger value or none.  The comparisons give the
// smallest value whatever their order, up to the sign of a zero, and a
// zero of either sign finds the first zero.
int running_minimum_position(const double* v, int begin, int end, double start) {
    const double inf = std::numeric_limits<double>::infinity();
    constexpr int kBlock = 8;
    double smallest = start;
    int block = -1;
    int p = begin;
    for (; p + kBlock <= end; p += kBlock) {
        double a = v[p] < inf ? v[p] : inf;
        double b = v[p + 4] < inf ? v[p + 4] : inf;
        for (int k = 1; k < 4; ++k) {
            a = v[p + k] < a ? v[p + k] : a;
            b = v[p + 4 + k] < b ? v[p + 4 + k] : b;
        }
        a = b < a ? b : a;
        if (a < smallest) {
            smallest = a;
            block = p;
        }
    }
    for (; p < end; ++p) {
        if (v[p] < smallest) {
            smallest = v[p];
            block = p;
        }
    }
    if (block < 0) return -1;
    for (p = block; v[p] != smallest; ++p) {}
    return p;
}

}  // namespace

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
        const double start = distances_[1][0];
        const int q = running_minimum_position(values_.get(), 1, slot_count, start);
        const SlotPair best = q < 0 ? SlotPair{1, 0, start}
                                    : SlotPair{q, columns_[q], values_[q]};
        if (best.lower != kBounded) return best;
        rescan(best.higher);
    }
}

// The first column that holds the row's smallest number, with that entry's
// own bits.
void RowMinima::rescan(int row) {
    const double* entries = distances_[row];
    const double inf = std::numeric_limits<double>::infinity();
    int p = running_minimum_position(entries, 0, row, inf);
    // No entry below infinity: an infinity, if any, is the minimum.
    if (p < 0) {
        for (p = 0; p < row && entries[p] != inf; ++p) {}
    }
    if (p < row) {
        columns_[row] = p;
        values_[row] = entries[p];
        return;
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
