// The ragged lower triangle of all pairwise distances: one allocation for
// the row pointers and one per row, all or nothing.
#include "numeric/distance_matrix.h"

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
#include "numeric/distance_rows.h"
#include "numeric/panel_sweep.h"

namespace lacuna {

DistanceMatrix DistanceMatrix::allocate(int item_count) {
    DistanceMatrix matrix;
    matrix.rows_ = RowMatrix::lower_triangle(item_count);
    return matrix;
}

DistanceMatrix build_distance_matrix(const ItemView& items,
                                     const DistanceMeasure& measure) {
    const int item_count = items.item_count();
    DistanceMatrix matrix = DistanceMatrix::allocate(item_count);
    if (!matrix) return matrix;
    fill_distance_matrix(items, measure, matrix.rows());
    return matrix;
}

namespace {

// The rows in units of about N distances each, so that contiguous runs of
// units are shares of equal work: unit u holds rows 1 + u and N - 1 - u
// (one row when they meet).
int row_units(int item_count) { return item_count / 2; }

template <class Row>
void for_rows_of_units(int item_count, int first, int end, Row&& row) {
    for (int u = first; u < end; ++u) {
        const int low = 1 + u;
        const int high = item_count - 1 - u;
        row(low);
        if (high > low) row(high);
    }
}

// The units' rows on up to `threads` threads, each with its own probe and
// its own twin of the measure; true when every unit was done (a thread
// without its scratch leaves its units, and the caller does them).
bool rows_on_threads(const ItemView& items, const DistanceMeasure& measure,
                     const PanelSweep& panels, LaneSet lanes,
                     double* const* triangle, std::size_t threads) {
    const int item_count = items.item_count();
    const auto units = static_cast<std::size_t>(row_units(item_count));
    auto done = Scratch<unsigned char>::zeroed(units);
    if (!done) return false;
    ThreadTeam team(threads);
    team.run(units, team.size(), [&](std::size_t first, std::size_t end) noexcept {
        const DistanceMeasure twin = measure.twin();
        if (!twin.ok()) return;
        PanelProbe probe;
        if (panels.ok()) {
            probe = PanelProbe(panels);
            if (!probe.ok()) return;
        }
        for_rows_of_units(item_count, static_cast<int>(first), static_cast<int>(end),
                          [&](int i) {
                              fill_distance_row(items, twin, panels, &probe, lanes, i,
                                                triangle[i]);
                          });
        for (std::size_t u = first; u < end; ++u) done[u] = 1;
    });
    // Units a thread could not do, on this thread.
    for (std::size_t u = 0; u < units; ++u) {
        if (done[u] != 0) continue;
        const int unit = static_cast<int>(u);
        for_rows_of_units(item_count, unit, unit + 1, [&](int i) {
            fill_distance_row(items, measure, panels, nullptr, lanes, i, triangle[i]);
        });
    }
    return true;
}

// Fewer units than this per thread are not worth a thread.
constexpr std::size_t kUnitsPerThread = 8;

}  // namespace

void fill_distance_matrix(const ItemView& items,
                          const DistanceMeasure& measure,
                          double* const* triangle) {
    // The later item is the first argument: the correlation measures are not
    // bit-for-bit symmetric in their two items.  Every row is computed by
    // one thread in one piece, so the thread count changes no bit.
    const int item_count = items.item_count();
    const LaneSet lanes = active_lane_set();
    const PanelSweep panels = packed_items(items, measure);
    const std::size_t threads =
        part_count(static_cast<std::size_t>(row_units(item_count)),
                   configured_thread_count(), kUnitsPerThread);
    if (threads > 1 && rows_split_over_threads(measure, panels) &&
        rows_on_threads(items, measure, panels, lanes, triangle, threads)) {
        return;
    }
    for (int i = 1; i < item_count; ++i) {
        fill_distance_row(items, measure, panels, nullptr, lanes, i, triangle[i]);
    }
}

DistanceMatrix build_distance_matrix(int rows, int columns,
                                     const double* const* data,
                                     const int* const* mask,
                                     const double* weights, char metric,
                                     int transpose) {
    const ItemView items(rows, columns, data, mask, transpose);
    const DistanceMeasure measure(metric, weights, items.feature_count(),
                                  items.item_count() - 1);
    if (!measure.ok()) return DistanceMatrix();
    return build_distance_matrix(items, measure);
}

Status write_distance_matrix(int rows, int columns, const double* const* data,
                             const int* const* mask, const double* weights,
                             char metric, int transpose,
                             double* const* triangle) {
    const ItemView items(rows, columns, data, mask, transpose);
    if (items.item_count() < 2) return Status::bad_input;
    const DistanceMeasure measure(metric, weights, items.feature_count(),
                                  items.item_count() - 1);
    if (!measure.ok()) return Status::out_of_memory;
    fill_distance_matrix(items, measure, triangle);
    return Status::ok;
}

}  // namespace lacuna
