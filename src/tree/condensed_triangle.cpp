#include "tree/condensed_triangle.h"

#include <algorithm>

namespace lacuna {
namespace {

// 32 x 32 doubles: the block's 32 written rows stay in the first level
// cache while its 32 condensed rows are read along (16 to 64 were within
// noise of each other at 10,000 items, 256 slower).
constexpr std::size_t kBlock = 32;

// Rows [first, end) of the lower triangle, block column by block column.
void fill_rows(std::size_t n, const double* condensed, double* const* rows, bool square,
               std::size_t first, std::size_t end) {
    for (std::size_t column = 0; column < end - 1; column += kBlock) {
        const std::size_t column_end = std::min(column + kBlock, end - 1);
        for (std::size_t i = column; i < column_end; ++i) {
            const std::size_t base = condensed_row_base(n, i);
            for (std::size_t j = std::max(first, i + 1); j < end; ++j) {
                const double value = condensed[base + j];
                rows[j][i] = square ? value * value : value;
            }
        }
    }
}

}  // namespace

void lower_triangle_of_condensed(int item_count, const double* condensed,
                                 double* const* rows, bool square, ThreadTeam& team) {
    const auto n = static_cast<std::size_t>(item_count);
    if (n < 2) return;
    // Row blocks, each a part of its own; block b holds about b times the
    // first's entries, so the team's threads take them as they come.
    const std::size_t blocks = (n - 1 + kBlock - 1) / kBlock;
    const auto body = [&](std::size_t begin, std::size_t end) noexcept {
        for (std::size_t b = begin; b < end; ++b) {
            const std::size_t first = 1 + b * kBlock;
            fill_rows(n, condensed, rows, square, first, std::min(first + kBlock, n));
        }
    };
    if (team.size() > 1) {
        team.run(blocks, blocks, body);
    } else {
        body(0, blocks);
    }
}

void CondensedRows::fill(int i, double* to_earlier) const {
    const auto row = static_cast<std::size_t>(i);
    for (std::size_t j = 0; j < row; ++j) {
        to_earlier[j] = condensed_[condensed_row_base(item_count_, j) + row];
    }
}

}  // namespace lacuna
