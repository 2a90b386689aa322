// The closest pair of the active triangle of a linkage's distance matrix.
//
// Active clusters live in slots 0 .. n-1; the distance between slots a > b
// is distances[a][b].  The closest pair is the first minimum of the
// triangle in row-major order: starting from entry (1, 0), an entry
// replaces the best only when strictly smaller.
//
// RowMinima finds the same pair without scanning the triangle at every
// join.  For every row q >= 1 it holds the first column p (in increasing
// order) at which the row takes its smallest value, and that value; values
// that are not numbers are never a row's minimum, and a row without any
// number has none.  Taking the rows in increasing order and
// letting a row's minimum replace the best only when strictly smaller then
// gives exactly the pair of the full row-major scan.
//
// A join changes only rows p and q (rescanned) and, in every later row, the
// entries in columns p and q; a row's cached minimum is rescanned only when
// it sat in one of those columns and its value grew or became no number.
#pragma once

#include "frame/scratch.h"

namespace lacuna {

struct SlotPair {
    int higher;  // q, the row of the entry
    int lower;   // p, the column of the entry
    double distance;
};

// How a linkage finds its closest pairs: through the cache of row minima
// (falling back to the scan when the cache cannot be allocated), or by the
// full scan at every join.  Both give the same pairs.
enum class PairSearch { row_minima, full_scan };

// The full row-major scan of the active triangle of `slot_count` slots.
SlotPair find_closest_pair(int slot_count, double* const* distances);

class RowMinima {
public:
    // Minima of rows 1 .. slot_count-1; an empty cache when memory ran out.
    static RowMinima build(int slot_count, double* const* distances);

    explicit operator bool() const { return columns_.ok(); }

    // The pair find_closest_pair would return for the current triangle.
    SlotPair closest(int slot_count) const;

    // After join (higher, lower) and the compaction that followed it, with
    // `slot_count` the number of slots that remain.
    void after_join(int higher, int lower, int slot_count);

private:
    void rescan(int row);
    void offer(int row, int column);

    double* const* distances_ = nullptr;
    Scratch<int> columns_;   // -1: the row holds no number
    Scratch<double> values_;
};

}  // namespace lacuna
