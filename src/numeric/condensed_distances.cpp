// The condensed distances from blocks of rows of the lower triangle.  Row
// i of the triangle (item i against items 0 .. i-1) is a column of the
// condensed order, so a block of consecutive rows is computed into
// scratch and written out one item j at a time: the block's entries of
// item j are side by side in the condensed order.
#include "numeric/condensed_distances.h"

#include <cstddef>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
#include "numeric/distance_rows.h"

namespace lacuna {
namespace {

// Rows per block: enough for runs of whole cache lines in the output,
// few enough that a block's rows stay in cache while written out.
constexpr int kBlockRows = 16;

// Units of work: unit u holds blocks u and B - 1 - u of the B blocks (one
// when they meet), so that contiguous runs of units are about equal work.
struct Blocks {
    int item_count;
    int count() const { return (item_count - 1 + kBlockRows - 1) / kBlockRows; }
    int units() const { return (count() + 1) / 2; }
    // Rows [first(b), end(b)) of the triangle; row 0 is empty.
    int first(int b) const { return 1 + b * kBlockRows; }
    int end(int b) const {
        const int e = first(b) + kBlockRows;
        return e < item_count ? e : item_count;
    }
};

std::size_t condensed_row_start(int item_count, int j) {
    const auto n = static_cast<std::size_t>(item_count);
    const auto i = static_cast<std::size_t>(j);
    return i * (2 * n - i - 1) / 2;
}

// Rows of block b into `rows` (kBlockRows rows of item_count - 1
// doubles), then into the condensed vector.
void write_block(const ItemView& items, const DistanceMeasure& measure,
                 const PanelSweep& panels, PanelProbe* probe, LaneSet lanes, int b,
                 double* rows, double* condensed) {
    const Blocks blocks{items.item_count()};
    const int first = blocks.first(b);
    const int end = blocks.end(b);
    const auto stride = static_cast<std::size_t>(blocks.item_count - 1);
    for (int i = first; i < end; ++i) {
        fill_distance_row(items, measure, panels, probe, lanes, i,
                          rows + static_cast<std::size_t>(i - first) * stride);
    }
    for (int j = 0; j < end - 1; ++j) {
        // Rows i > j of the block: pairs (j, i) at start(j) + i - j - 1.
        const int from = j + 1 > first ? j + 1 : first;
        double* const out = condensed + condensed_row_start(blocks.item_count, j) +
                            static_cast<std::size_t>(from - j - 1);
        for (int i = from; i < end; ++i) {
            out[i - from] = rows[static_cast<std::size_t>(i - first) * stride +
                                 static_cast<std::size_t>(j)];
        }
    }
}

template <class Block>
void for_blocks_of_units(const Blocks& blocks, int first, int end, Block&& block) {
    const int last = blocks.count() - 1;
    for (int u = first; u < end; ++u) {
        block(u);
        if (last - u > u) block(last - u);
    }
}

// Fewer units than this per thread are not worth a thread.
constexpr std::size_t kUnitsPerThread = 2;

}  // namespace

Status write_condensed_distances(const ItemView& items, const DistanceMeasure& measure,
                                 double* condensed) {
    const int item_count = items.item_count();
    if (item_count < 2) return Status::bad_input;
    const Blocks blocks{item_count};
    std::size_t block_size = 0;
    if (!checked_bytes(static_cast<std::size_t>(kBlockRows),
                       static_cast<std::size_t>(item_count - 1), block_size)) {
        return Status::out_of_memory;
    }
    auto rows = Scratch<double>::allocate(block_size);
    if (!rows) return Status::out_of_memory;
    const auto units = static_cast<std::size_t>(blocks.units());
    auto done = Scratch<unsigned char>::zeroed(units);
    if (!done) return Status::out_of_memory;

    const LaneSet lanes = active_lane_set();
    const PanelSweep panels = packed_items(items, measure);
    const std::size_t threads = part_count(units, configured_thread_count(), kUnitsPerThread);
    if (threads > 1 && rows_split_over_threads(measure, panels)) {
        ThreadTeam team(threads);
        team.run(units, team.size(), [&](std::size_t first, std::size_t end) noexcept {
            const DistanceMeasure twin = measure.twin();
            if (!twin.ok()) return;
            PanelProbe probe;
            if (panels.ok()) {
                probe = PanelProbe(panels);
                if (!probe.ok()) return;
            }
            auto own_rows = Scratch<double>::allocate(block_size);
            if (!own_rows) return;
            for_blocks_of_units(blocks, static_cast<int>(first), static_cast<int>(end),
                                [&](int b) {
                                    write_block(items, twin, panels, &probe, lanes, b,
                                                own_rows.get(), condensed);
                                });
            for (std::size_t u = first; u < end; ++u) done[u] = 1;
        });
    }
    // Units no thread did, on this thread.
    for (std::size_t u = 0; u < units; ++u) {
        if (done[u] != 0) continue;
        const int unit = static_cast<int>(u);
        for_blocks_of_units(blocks, unit, unit + 1, [&](int b) {
            write_block(items, measure, panels, nullptr, lanes, b, rows.get(), condensed);
        });
    }
    return Status::ok;
}

Status write_condensed_distances(int rows, int columns, const double* const* data,
                                 const int* const* mask, const double* weights,
                                 char metric, int transpose, double* condensed) {
    const ItemView items(rows, columns, data, mask, transpose);
    if (items.item_count() < 2) return Status::bad_input;
    const DistanceMeasure measure(metric, weights, items.feature_count(),
                                  items.item_count() - 1);
    if (!measure.ok()) return Status::out_of_memory;
    return write_condensed_distances(items, measure, condensed);
}

}  // namespace lacuna
