#include "pca/transposed_copy.h"

#include <algorithm>
#include <cstdint>

namespace lacuna {
namespace {

constexpr std::size_t kLineDoubles = 8;
// Columns of the copy (rows of the copy's source) per unit of work.
constexpr std::size_t kTile = 16;
// Elements worth a thread.
constexpr std::size_t kMinimumPart = std::size_t{1} << 16;

std::size_t round_up(std::size_t count, std::size_t to) { return (count + to - 1) / to * to; }

}  // namespace

// Room for `count` storage rows of `length` positions.  Each starts on a
// cache line, so that threads working on different lines of the copy's
// rows never share one, and rows are an odd number of lines apart: at a
// power of two they would all fall in the same sets of the first-level
// cache, and the steps that run across the rows (the rotations above all)
// would evict their own lines.
bool TransposedCopy::allocate(std::size_t length, std::size_t count) {
    std::size_t stride = round_up(length, kLineDoubles);
    if ((stride / kLineDoubles) % 2 == 0) stride += kLineDoubles;
    std::size_t elements = 0;
    if (!checked_bytes(stride, count, elements) || elements > SIZE_MAX - kLineDoubles) {
        return false;
    }
    storage_ = Scratch<double>::allocate(elements + kLineDoubles);
    row_pointers_ = Scratch<double*>::allocate(count);
    if (!storage_.ok() || !row_pointers_.ok()) return false;
    const std::size_t line = kLineDoubles * sizeof(double);
    const std::size_t into = reinterpret_cast<std::uintptr_t>(storage_.get()) % line;
    double* first = storage_.get() + (into == 0 ? 0 : (line - into) / sizeof(double));
    for (std::size_t j = 0; j < count; ++j) row_pointers_[j] = first + j * stride;
    return true;
}

void TransposedCopy::take_rows_from(double* const* rows, std::size_t m, std::size_t n,
                                    ThreadTeam& team) {
    if (m == 0 || n == 0 || !allocate(n, m)) return;
    m_ = m;
    n_ = n;
    transposed_ = false;
    double* const* copy = row_pointers_.get();
    team.run(m, part_count(m, team.size(), kMinimumPart / n + 1),
             [&](std::size_t a, std::size_t b) noexcept {
                 for (std::size_t r = a; r < b; ++r) {
                     std::copy(rows[r], rows[r] + n, copy[r]);
                 }
             });
    active_ = true;
}

void TransposedCopy::take_from(double* const* rows, std::size_t m, std::size_t n,
                               ThreadTeam& team, const RowKernels& kernels) {
    if (m == 0 || n == 0 || !allocate(m, n)) return;
    m_ = m;
    n_ = n;
    transposed_ = true;
    double* const* columns = row_pointers_.get();
    const std::size_t tiles = (n + kTile - 1) / kTile;
    team.run(tiles, part_count(tiles, team.size(), kMinimumPart / (kTile * m) + 1),
             [&](std::size_t a, std::size_t b) noexcept {
                 const std::size_t j0 = a * kTile;
                 const std::size_t j1 = b * kTile < n ? b * kTile : n;
                 kernels.transpose_block(rows, j0, m, columns + j0, 0, j1 - j0);
             });
    active_ = true;
}

void TransposedCopy::put_back(double* const* rows, ThreadTeam& team, const RowKernels& kernels) {
    double* const* columns = row_pointers_.get();
    const std::size_t n = n_;
    if (!transposed_) {
        team.run(m_, part_count(m_, team.size(), kMinimumPart / n + 1),
                 [&](std::size_t a, std::size_t b) noexcept {
                     for (std::size_t r = a; r < b; ++r) {
                         std::copy(columns[r], columns[r] + n, rows[r]);
                     }
                 });
        active_ = false;
        return;
    }
    const std::size_t tiles = (m_ + kTile - 1) / kTile;
    team.run(tiles, part_count(tiles, team.size(), kMinimumPart / (kTile * n) + 1),
             [&](std::size_t a, std::size_t b) noexcept {
                 const std::size_t r0 = a * kTile;
                 const std::size_t r1 = b * kTile < m_ ? b * kTile : m_;
                 kernels.transpose_block(columns, r0, n, rows + r0, 0, r1 - r0);
             });
    active_ = false;
}

}  // namespace lacuna
