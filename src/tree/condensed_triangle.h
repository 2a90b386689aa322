// A host's condensed distance vector in scipy's order: the pairs i < j of
// item_count items, row by row of the upper triangle, the pair (i, j) at
// i n - i (i + 1) / 2 + j - i - 1.  The matrix linkages work on the ragged
// lower triangle (row j holding the pairs (j, i), i < j), which is the
// same triangle read column by column.
#pragma once

#include <cstddef>

#include "runtime/parallel_for.h"
#include "tree/linkage.h"

namespace lacuna {

// Where row i of the condensed vector starts, less i + 1: the pair (i, j)
// is at condensed_row_base(n, i) + j.
inline std::size_t condensed_row_base(std::size_t n, std::size_t i) {
    return i * n - i * (i + 1) / 2 - i - 1;
}

// rows[j][i] = condensed (i, j) for every i < j, squared when `square`
// (x * x, the bits of squaring afterwards).  Blocks of the triangle keep
// the reads and the writes within cache; the blocks of different rows
// are split over `team`.  rows[0] is not touched.
void lower_triangle_of_condensed(int item_count, const double* condensed,
                                 double* const* rows, bool square, ThreadTeam& team);

// Single linkage's source of rows, gathered from the condensed vector
// (only read) down its columns: no copy of the matrix.
class CondensedRows final : public DistanceRows {
public:
    CondensedRows(int item_count, const double* condensed)
        : item_count_(static_cast<std::size_t>(item_count)), condensed_(condensed) {}
    void fill(int i, double* to_earlier) const override;

private:
    std::size_t item_count_;
    const double* condensed_;
};

}  // namespace lacuna
