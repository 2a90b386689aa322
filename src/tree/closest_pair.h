// The closest pair of the active triangle of a linkage's distance matrix.
//
// Active clusters live in slots 0 .. n-1; the distance between slots a > b
// is distances[a][b].  The closest pair is the first minimum of the
// triangle in row-major order: starting from entry (1, 0), an entry
// replaces the best only when strictly smaller.
//
// RowMinima finds the same pair without scanning the triangle at every
// join.  Every row q >= 1 is in one of two states:
//   known: the first column p (in increasing order) at which the row takes
//     its smallest value, and that value; values that are not numbers are
//     never a row's minimum, and a row without any number has none;
//   bounded: a number that no entry of the row that is a number lies
//     below, the row's minimum not yet known.
// The candidate of a search is the first row (in increasing order) whose
// minimum or bound is strictly smallest, starting from entry (1, 0).  A
// known candidate is exactly the pair of the full row-major scan: every
// earlier row lies strictly above it, every later one at best level with
// it.  A bounded candidate is scanned and the search repeated.
//
// A join changes only rows p and q and, in every later row, the entries in
// columns p and q.  A row whose minimum sat in one of those columns and
// grew keeps its old minimum as a bound instead of being scanned at once:
// it is scanned only if it becomes the candidate before a smaller entry
// arrives in it.  Row q, refilled from the last row, takes over that row's
// state (a bound when its minimum lay in a column row q does not have);
// row p, whose entries all changed, is scanned.
#pragma once

#include <cmath>
#include <cstddef>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"

namespace lacuna {

struct SlotPair {
    int higher;  // q, the row of the entry
    int lower;   // p, the column of the entry
    double distance;
};

// How a linkage finds its closest pairs and updates its matrix: through the
// cache of row minima, with each join's changes made in one pass over the
// rows (falling back to the plain way when the cache cannot be allocated),
// or by the full scan at every join and the join's steps one after the
// other.  Both give the same trees.
enum class PairSearch { row_minima, full_scan };

// Threads for the pass over the rows: up to `count`, each with a part of
// at least `rows_per_part` rows (a row costs a cache line or two, so
// fewer are not worth the hand-over).
struct PassThreads {
    std::size_t count = 1;
    std::size_t rows_per_part = 512;
};

// The full row-major scan of the active triangle of `slot_count` slots.
SlotPair find_closest_pair(int slot_count, double* const* distances);

class RowMinima {
public:
    // Minima of rows 1 .. slot_count-1, the rows dealt out over the team's
    // threads in turn; an empty cache when memory ran out.
    static RowMinima build(int slot_count, double* const* distances,
                           ThreadTeam& team);

    explicit operator bool() const { return columns_.ok(); }

    // The pair find_closest_pair would return for the current triangle.
    SlotPair closest(int slot_count);

    // Row `row` holds new values in column `a` and, unless it is -1, column
    // `b`; its other entries are unchanged.
    void columns_changed(int row, int a, int b = -1);

    // Row `to` now holds the entries of row `from` (to < from) in columns
    // 0 .. to-1, with a new value in column `changed`.
    void row_moved(int from, int to, int changed);

    // Reads the whole row: for a row whose entries all changed.
    void rescan(int row);

private:
    static constexpr int kNone = -1;     // known: the row holds no number
    static constexpr int kBounded = -2;  // values_ holds a bound, not the minimum

    void offer(int row, int column);

    double* const* distances_ = nullptr;
    Scratch<int> columns_;   // kNone: the row holds no number; kBounded
    Scratch<double> values_;
};

// Inline: a join's pass over the rows calls these once per row.

// A number in the given column takes the row's place when it comes first in
// (value, column) order, or, in a bounded row, when it lies strictly below
// the bound: then it is the row's minimum.
inline void RowMinima::offer(int row, int column) {
    const double value = distances_[row][column];
    if (std::isnan(value)) return;
    const int current = columns_[row];
    if (current == kBounded) {
        if (value < values_[row]) {
            columns_[row] = column;
            values_[row] = value;
        }
        return;
    }
    if (current == kNone || value < values_[row] ||
        (value == values_[row] && column < current)) {
        columns_[row] = column;
        values_[row] = value;
    }
}

inline void RowMinima::columns_changed(int row, int a, int b) {
    const int current = columns_[row];
    if (current >= 0 && (current == a || current == b)) {
        // The other entries are unchanged and all come after the old
        // minimum in (value, column) order, so a value that did not grow
        // keeps its place; otherwise the old minimum bounds the row.
        const double now = distances_[row][current];
        if (now <= values_[row]) {
            values_[row] = now;
        } else {
            columns_[row] = kBounded;
        }
    }
    offer(row, a);
    if (b >= 0) offer(row, b);
}

}  // namespace lacuna
