#include "pca/transposed_copy.h"

#include <cstdint>

namespace lacuna {
namespace {

constexpr std::size_t kLineDoubles = 8;
// Tiles of the copy: a tile's source and target lines stay in the
// first-level cache while it is copied.
constexpr std::size_t kTile = 16;
// Elements worth a thread.
constexpr std::size_t kMinimumPart = std::size_t{1} << 16;

std::size_t round_up(std::size_t count, std::size_t to) { return (count + to - 1) / to * to; }

// target[j][r] = source[r][j] for r in [r0, r1), j in [j0, j1), by tiles.
template <class Read, class Write>
void copy_tiles(std::size_t r0, std::size_t r1, std::size_t j0, std::size_t j1, Read read,
                Write write) {
    for (std::size_t rt = r0; rt < r1; rt += kTile) {
        const std::size_t r_end = rt + kTile < r1 ? rt + kTile : r1;
        for (std::size_t jt = j0; jt < j1; jt += kTile) {
            const std::size_t j_end = jt + kTile < j1 ? jt + kTile : j1;
            for (std::size_t r = rt; r < r_end; ++r) {
                for (std::size_t j = jt; j < j_end; ++j) write(r, j, read(r, j));
            }
        }
    }
}

}  // namespace

void TransposedCopy::take_from(double* const* rows, std::size_t m, std::size_t n,
                               ThreadTeam& team) {
    if (m == 0 || n == 0) return;
    // Each copied row starts on a cache line, so that threads working on
    // different lines of the copy's rows never share one.
    const std::size_t stride = round_up(m, kLineDoubles);
    std::size_t elements = 0;
    if (!checked_bytes(stride, n, elements) || elements > SIZE_MAX - kLineDoubles) return;
    storage_ = Scratch<double>::allocate(elements + kLineDoubles);
    row_pointers_ = Scratch<double*>::allocate(n);
    if (!storage_.ok() || !row_pointers_.ok()) return;
    const std::size_t line = kLineDoubles * sizeof(double);
    const std::size_t into = reinterpret_cast<std::uintptr_t>(storage_.get()) % line;
    double* first = storage_.get() + (into == 0 ? 0 : (line - into) / sizeof(double));
    for (std::size_t j = 0; j < n; ++j) row_pointers_[j] = first + j * stride;
    m_ = m;
    n_ = n;
    double* const* columns = row_pointers_.get();
    const std::size_t tiles = (n + kTile - 1) / kTile;
    team.run(tiles, part_count(tiles, team.size(), kMinimumPart / (kTile * m) + 1),
             [&](std::size_t a, std::size_t b) noexcept {
                 const std::size_t j1 = b * kTile < n ? b * kTile : n;
                 copy_tiles(
                     0, m, a * kTile, j1, [&](std::size_t r, std::size_t j) { return rows[r][j]; },
                     [&](std::size_t r, std::size_t j, double v) { columns[j][r] = v; });
             });
    active_ = true;
}

void TransposedCopy::put_back(double* const* rows, ThreadTeam& team) {
    double* const* columns = row_pointers_.get();
    const std::size_t n = n_;
    const std::size_t tiles = (m_ + kTile - 1) / kTile;
    team.run(tiles, part_count(tiles, team.size(), kMinimumPart / (kTile * n) + 1),
             [&](std::size_t a, std::size_t b) noexcept {
                 const std::size_t r1 = b * kTile < m_ ? b * kTile : m_;
                 copy_tiles(
                     a * kTile, r1, 0, n,
                     [&](std::size_t r, std::size_t j) { return columns[j][r]; },
                     [&](std::size_t r, std::size_t j, double v) { rows[r][j] = v; });
             });
    active_ = false;
}

}  // namespace lacuna
