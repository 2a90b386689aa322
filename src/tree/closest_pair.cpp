#include "tree/closest_pair.h"

#include <cmath>
#include <cstddef>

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

RowMinima RowMinima::build(int slot_count, double* const* distances) {
    RowMinima minima;
    if (slot_count < 2) return minima;
    const auto count = static_cast<std::size_t>(slot_count);
    minima.values_ = Scratch<double>::allocate(count);
    if (!minima.values_) return minima;
    minima.columns_ = Scratch<int>::allocate(count);
    if (!minima.columns_) return minima;
    minima.distances_ = distances;
    for (int q = 1; q < slot_count; ++q) minima.rescan(q);
    return minima;
}

SlotPair RowMinima::closest(int slot_count) const {
    // Same start and the same strict test as the full scan; a row without
    // numbers holds NaN, which never replaces the best.
    SlotPair best{1, 0, distances_[1][0]};
    for (int q = 1; q < slot_count; ++q) {
        if (values_[q] < best.distance) best = SlotPair{q, columns_[q], values_[q]};
    }
    return best;
}

// Takes entry (row, column) as the row's minimum when it is a number and
// comes first in (value, column) order.
void RowMinima::offer(int row, int column) {
    const double value = distances_[row][column];
    if (std::isnan(value)) return;
    const int current = columns_[row];
    if (current < 0 || value < values_[row] ||
        (value == values_[row] && column < current)) {
        columns_[row] = column;
        values_[row] = value;
    }
}

void RowMinima::rescan(int row) {
    columns_[row] = -1;
    values_[row] = std::nan("");
    for (int p = 0; p < row; ++p) offer(row, p);
}

void RowMinima::after_join(int higher, int lower, int slot_count) {
    for (int j = lower + 1; j < slot_count; ++j) {
        if (j == higher) continue;
        const bool has_higher = j > higher;
        const int current = columns_[j];
        if (current >= 0 && (current == lower || (has_higher && current == higher))) {
            // The other entries of the row are unchanged and all come after
            // the old minimum in (value, column) order, so a value that did
            // not grow keeps its place; otherwise the row must be read again.
            const double now = distances_[j][current];
            if (!(now <= values_[j])) {
                rescan(j);
                continue;
            }
            values_[j] = now;
        }
        offer(j, lower);
        if (has_higher) offer(j, higher);
    }
    if (lower >= 1) rescan(lower);
    if (higher < slot_count) rescan(higher);
}

}  // namespace lacuna
