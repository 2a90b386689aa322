#include "validity/silhouette.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <thread>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
#include "numeric/distance_measure.h"
#include "numeric/lane_set.h"
#include "numeric/measure_codes.h"
#include "numeric/panel_sweep.h"

namespace lacuna {
namespace {

// The sizes of the clusters; bad_input for a number out of range or fewer
// than two non-empty clusters.
Status cluster_sizes(int item_count, int cluster_count, const int* ids,
                     Scratch<int>& sizes) {
    if (item_count < 2 || cluster_count < 2) return Status::bad_input;
    sizes = Scratch<int>::zeroed_int(cluster_count);
    if (!sizes) return Status::out_of_memory;
    for (int i = 0; i < item_count; ++i) {
        if (ids[i] < 0 || ids[i] >= cluster_count) return Status::bad_input;
        ++sizes[static_cast<std::size_t>(ids[i])];
    }
    int used = 0;
    for (int c = 0; c < cluster_count; ++c) used += sizes[static_cast<std::size_t>(c)] > 0;
    return used >= 2 ? Status::ok : Status::bad_input;
}

void finish(int item_count, int k, const int* ids, const int* sizes,
            const double* sums, double* widths, int* neighbors) {
    const auto kk = static_cast<std::size_t>(k);
    for (int i = 0; i < item_count; ++i) {
        const int own = ids[i];
        const double* s = sums + static_cast<std::size_t>(i) * kk;
        // The neighbour: the first cluster of the smallest mean (a NaN
        // mean wins, so that it reaches the width).
        double b = std::numeric_limits<double>::infinity();
        int neighbor = -1;
        for (int c = 0; c < k; ++c) {
            if (c == own || sizes[c] == 0) continue;
            const double mean = s[c] / static_cast<double>(sizes[c]);
            if (neighbor < 0 || std::isnan(mean) || mean < b) {
                b = mean;
                neighbor = c;
            }
            if (std::isnan(b)) break;
        }
        if (neighbors != nullptr) neighbors[i] = neighbor;
        if (sizes[own] <= 1) {
            widths[i] = 0.0;
            continue;
        }
        const double a = s[own] / static_cast<double>(sizes[own] - 1);
        if (std::isnan(a) || std::isnan(b)) {
            widths[i] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        const double top = a < b ? b : a;
        widths[i] = top == 0.0 ? 0.0 : (b - a) / top;
    }
}

// The items in blocks of `size` (the last one shorter).  The block size
// depends on the cluster count only, never on the threads: it fixes the
// order of every sum.
struct Blocks {
    int item_count;
    int size;
    int count() const { return (item_count + size - 1) / size; }
    int begin(int b) const { return b * size; }
    int end(int b) const { return b + 1 == count() ? item_count : (b + 1) * size; }
};

// Larger blocks for many clusters (a tile's column sums cost k per item),
// up to 1024 items (a thread holds a block's column sums).
Blocks blocks_for(int item_count, int k) {
    const long long wanted = 8LL * k;
    const int size = wanted <= 128 ? 128 : wanted >= 1024 ? 1024 : static_cast<int>(wanted);
    return Blocks{item_count, size};
}

// The sums, block row by block row.  sums[i * k + c] is the sum of the
// distances from item i to the other members of cluster c, in this order:
// the items j of i's own block and of the blocks before it one by one in
// ascending j, then for each later block (ascending) the block's sum over
// its members (ascending j, from 0.0).  Block row J (the tiles of block J
// against blocks 0 .. J) adds its rows' terms straight into its own items'
// sums, and each tile's column sums into the sums of block I's items when
// every earlier block row has added its own: tickets[I] holds the next
// block row to add there (-1 until block row I is done).  Block rows are
// taken in ascending order, so the lowest row at work never waits.
class TiledSums {
public:
    TiledSums(const Blocks& blocks, int k, const int* ids, double* sums, int* tickets)
        : blocks_(blocks), k_(static_cast<std::size_t>(k)), ids_(ids), sums_(sums),
          tickets_(tickets) {}

    // Block row J with `rows` (rows.distances(j, first, end) gives
    // D[j][first .. end-1] from index 0) and `column` (room for a block
    // of column sums).
    template <class Rows>
    void row(int J, Rows& rows, double* column) const {
        const int lo = blocks_.begin(J), hi = blocks_.end(J);
        for (int I = 0; I < J; ++I) {
            const int first = blocks_.begin(I), end = blocks_.end(I);
            const std::size_t width = static_cast<std::size_t>(end - first);
            for (std::size_t c = 0; c < width * k_; ++c) column[c] = 0.0;
            for (int j = lo; j < hi; ++j) {
                const double* d = rows.distances(j, first, end);
                double* own = sums_ + static_cast<std::size_t>(j) * k_;
                const auto cj = static_cast<std::size_t>(ids_[j]);
                for (std::size_t m = 0; m < width; ++m) {
                    own[ids_[static_cast<std::size_t>(first) + m]] += d[m];
                    column[m * k_ + cj] += d[m];
                }
            }
            wait_for(I, J);
            double* target = sums_ + static_cast<std::size_t>(first) * k_;
            for (std::size_t c = 0; c < width * k_; ++c) target[c] += column[c];
            pass(I, J + 1);
        }
        // The block against itself, straight into the sums.
        for (int j = lo + 1; j < hi; ++j) {
            const double* d = rows.distances(j, lo, j) - lo;
            double* own = sums_ + static_cast<std::size_t>(j) * k_;
            const auto cj = static_cast<std::size_t>(ids_[j]);
            for (int i = lo; i < j; ++i) {
                own[ids_[i]] += d[i];
                sums_[static_cast<std::size_t>(i) * k_ + cj] += d[i];
            }
        }
        pass(J, J + 1);
    }

private:
    // Polled, not waited on: the standard library's atomic wait of GCC 12
    // can miss a notification (GCC bug 106183) and sleep for good.  The
    // waits are short: a block row started earlier is further on.
    void wait_for(int block, int value) const {
        const std::atomic_ref<int> ticket(tickets_[block]);
        for (int spins = 0; ticket.load(std::memory_order_acquire) != value; ++spins) {
            if (spins < 64) {
                std::this_thread::yield();
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }
    }
    void pass(int block, int value) const {
        std::atomic_ref<int>(tickets_[block]).store(value, std::memory_order_release);
    }

    Blocks blocks_;
    std::size_t k_;
    const int* ids_;
    double* sums_;
    int* tickets_;
};

// A host's matrix as rows.
struct MatrixRows {
    const double* const* matrix;
    bool ok() const { return true; }
    const double* distances(int j, int first, int) const { return matrix[j] + first; }
};

// The data packed block by block, read by every thread.  Without the
// memory for a block's panels its distances come from the one-pair
// measure.
class PackedBlocks {
public:
    PackedBlocks(const ItemView& items, const DistanceMeasure& measure, const Blocks& blocks)
        : items_(items), blocks_(blocks) {
        const int count = blocks.count();
        const int features = items.feature_count();
        sweeps_.reset(new (std::nothrow) PanelSweep[static_cast<std::size_t>(count)]);
        if (!sweeps_) return;
        if (!items.items_are_rows()) {
            std::size_t cells = 0;
            if (!checked_bytes(static_cast<std::size_t>(count),
                               static_cast<std::size_t>(features), cells)) {
                return;
            }
            shifted_data_ = Scratch<const double*>::allocate(cells);
            shifted_mask_ = Scratch<const int*>::allocate(cells);
            if (!shifted_data_ || !shifted_mask_) return;
        }
        for (int b = 0; b < count; ++b) {
            const int lo = blocks.begin(b), width = blocks.end(b) - lo;
            PanelSweep& sweep = sweeps_[static_cast<std::size_t>(b)];
            sweep = PanelSweep(measure.kind(), measure.weights(), features, width);
            if (!sweep.ok()) continue;
            if (items.items_are_rows()) {
                sweep.pack(ItemView(width, features, items.data() + lo, items.mask() + lo, 0),
                           width);
                continue;
            }
            const std::size_t at = static_cast<std::size_t>(b) * static_cast<std::size_t>(features);
            for (int f = 0; f < features; ++f) {
                shifted_data_[at + static_cast<std::size_t>(f)] = items.data()[f] + lo;
                shifted_mask_[at + static_cast<std::size_t>(f)] = items.mask()[f] + lo;
            }
            sweep.pack(ItemView(features, width, shifted_data_.get() + at,
                                shifted_mask_.get() + at, 1),
                       width);
        }
    }
    // The sweep of block b, or null.
    const PanelSweep* sweep(int b) const {
        if (!sweeps_) return nullptr;
        const PanelSweep& s = sweeps_[static_cast<std::size_t>(b)];
        return s.ok() ? &s : nullptr;
    }
    // The largest block's sweep (block 0), whose probe serves every block:
    // a probe holds the sums of as many packed items as its sweep.
    const PanelSweep* widest() const { return sweep(0); }
    const Blocks& blocks() const { return blocks_; }

private:
    const ItemView& items_;
    Blocks blocks_;
    std::unique_ptr<PanelSweep[]> sweeps_;
    Scratch<const double*> shifted_data_;
    Scratch<const int*> shifted_mask_;
};

// One thread's rows of the data: a measure and a probe of its own, and
// room for one tile row.
class DataRows {
public:
    DataRows(const ItemView& items, const DistanceMeasure& measure, const PackedBlocks& packed,
             LaneSet lanes)
        : items_(items), measure_(measure.twin()), packed_(packed), lanes_(lanes),
          row_(Scratch<double>::allocate_int(packed.blocks().size)) {
        if (!ok()) return;
        if (const PanelSweep* widest = packed.widest()) probe_ = PanelProbe(*widest);
    }
    bool ok() const { return measure_.ok() && row_.ok(); }

    const double* distances(int j, int first, int end) {
        double* row = row_.get();
        const int width = end - first;
        const PanelSweep* sweep = probe_.ok() ? packed_.sweep(first / packed_.blocks().size)
                                              : nullptr;
        if (sweep != nullptr) {
            sweep->distances(probe_, items_, j, width, row, lanes_);
            for (int m = 0; m < width; ++m) {
                if (std::isnan(row[m])) row[m] = measure_(items_, j, items_, first + m);
            }
        } else {
            for (int m = 0; m < width; ++m) row[m] = measure_(items_, j, items_, first + m);
        }
        return row;
    }

private:
    const ItemView& items_;
    DistanceMeasure measure_;
    const PackedBlocks& packed_;
    LaneSet lanes_;
    Scratch<double> row_;
    PanelProbe probe_;
};

// Fewer block rows than this per thread are not worth a thread.
constexpr std::size_t kRowsPerThread = 2;

// Every block row, on threads when the host allows.  make_rows() gives a
// thread's rows (check ok()); a thread without them, or without room for
// its column sums, takes no block row, and what no thread took is done
// here.
template <class MakeRows>
Status all_sums(const Blocks& blocks, int k, const int* ids, double* sums,
                MakeRows&& make_rows) {
    const int count = blocks.count();
    auto tickets = Scratch<int>::allocate_int(count);
    if (!tickets) return Status::out_of_memory;
    for (int b = 0; b < count; ++b) tickets[static_cast<std::size_t>(b)] = -1;
    const TiledSums tiles(blocks, k, ids, sums, tickets.get());
    std::size_t column_cells = 0;
    if (!checked_bytes(static_cast<std::size_t>(blocks.size), static_cast<std::size_t>(k),
                       column_cells)) {
        return Status::out_of_memory;
    }
    std::atomic<int> next{0};
    auto work = [&](auto& rows, double* column) {
        for (int J = next.fetch_add(1, std::memory_order_relaxed); J < count;
             J = next.fetch_add(1, std::memory_order_relaxed)) {
            tiles.row(J, rows, column);
        }
    };
    const std::size_t threads = part_count(static_cast<std::size_t>(count),
                                           configured_thread_count(), kRowsPerThread);
    if (threads > 1) {
        ThreadTeam team(threads);
        team.run_by_member([&](std::size_t, std::size_t) noexcept {
            auto rows = make_rows();
            auto column = Scratch<double>::allocate(column_cells);
            if (!rows.ok() || !column) return;
            work(rows, column.get());
        });
    }
    if (next.load(std::memory_order_relaxed) < count) {
        auto rows = make_rows();
        auto column = Scratch<double>::allocate(column_cells);
        if (!rows.ok() || !column) return Status::out_of_memory;
        work(rows, column.get());
    }
    return Status::ok;
}
struct Prepared {
    Status status;
    Scratch<int> sizes;
    Scratch<double> sums;
};

Prepared prepare(int item_count, int cluster_count, const int* ids) {
    Prepared p{Status::ok, {}, {}};
    p.status = cluster_sizes(item_count, cluster_count, ids, p.sizes);
    if (p.status != Status::ok) return p;
    std::size_t cells = 0;
    if (!checked_bytes(static_cast<std::size_t>(item_count),
                       static_cast<std::size_t>(cluster_count), cells)) {
        p.status = Status::out_of_memory;
        return p;
    }
    p.sums = Scratch<double>::zeroed(cells);
    if (!p.sums) p.status = Status::out_of_memory;
    return p;
}

}  // namespace

Status silhouette_from_data(const ItemView& items, const double* weights,
                            char metric, int cluster_count,
                            const int* cluster_ids, double* widths, int* neighbors) {
    if (!is_measure_code(metric)) return Status::unknown_code;
    const int n = items.item_count();
    Prepared p = prepare(n, cluster_count, cluster_ids);
    if (p.status != Status::ok) return p.status;
    const DistanceMeasure measure(metric, weights, items.feature_count());
    if (!measure.ok()) return Status::out_of_memory;
    const ItemView view = items.with_even_rows();
    const Blocks blocks = blocks_for(n, cluster_count);
    const PackedBlocks packed(view, measure, blocks);
    const LaneSet lanes = active_lane_set();
    const Status status = all_sums(blocks, cluster_count, cluster_ids, p.sums.get(), [&] {
        return DataRows(view, measure, packed, lanes);
    });
    if (status != Status::ok) return status;
    finish(n, cluster_count, cluster_ids, p.sizes.get(), p.sums.get(), widths, neighbors);
    return Status::ok;
}

Status silhouette_from_matrix(int item_count, const double* const* distances,
                              int cluster_count, const int* cluster_ids,
                              double* widths, int* neighbors) {
    Prepared p = prepare(item_count, cluster_count, cluster_ids);
    if (p.status != Status::ok) return p.status;
    const Status status = all_sums(blocks_for(item_count, cluster_count), cluster_count,
                                   cluster_ids, p.sums.get(),
                                   [&] { return MatrixRows{distances}; });
    if (status != Status::ok) return status;
    finish(item_count, cluster_count, cluster_ids, p.sizes.get(), p.sums.get(), widths, neighbors);
    return Status::ok;
}

}  // namespace lacuna
