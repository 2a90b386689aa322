#include "validity/silhouette.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "frame/parallel_for.h"
#include "frame/scratch.h"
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

// The sums of the items [lo, hi): sums[i * k + c] is the sum of the
// distances from item i to the other members of cluster c.  Rows are
// taken in ascending order, each row's distances in ascending order, and
// an item's own row before the rows that follow it, so every sum adds its
// terms in ascending order of the other item whatever [lo, hi) is.
// rows.lower(j) gives D[j][0 .. j-1]; rows.range(j), for j >= hi,
// D[j][lo .. hi-1] from index 0.
template <class Rows>
void sum_part(int item_count, int k, const int* ids, int lo, int hi, Rows& rows,
              double* sums) {
    const auto kk = static_cast<std::size_t>(k);
    for (int j = lo > 1 ? lo : 1; j < item_count; ++j) {
        const auto cj = static_cast<std::size_t>(ids[j]);
        if (j < hi) {
            const double* d = rows.lower(j);
            double* own = sums + static_cast<std::size_t>(j) * kk;
            for (int i = 0; i < j; ++i) own[ids[i]] += d[i];
            for (int i = lo; i < j; ++i) sums[static_cast<std::size_t>(i) * kk + cj] += d[i];
        } else {
            const double* d = rows.range(j) - lo;
            for (int i = lo; i < hi; ++i) sums[static_cast<std::size_t>(i) * kk + cj] += d[i];
        }
    }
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

// A host's matrix as rows.
struct MatrixRows {
    const double* const* distances;
    int lo;
    const double* lower(int j) const { return distances[j]; }
    const double* range(int j) const { return distances[j] + lo; }
};

// The data's rows for one part [lo, hi), measured by a measure of its own:
// the lower rows from the packed panels of all items (when there are any),
// the part's columns from panels of its own items (when they could be
// had), every other distance, and every NaN, from the one-pair measure.
class DataRows {
public:
    DataRows(const ItemView& items, const DistanceMeasure& measure,
             const PanelSweep& all, LaneSet lanes, int lo, int hi)
        : items_(items), measure_(measure.twin()), all_(all), lanes_(lanes), lo_(lo),
          hi_(hi), row_(Scratch<double>::allocate_int(items.item_count())) {
        if (!ok()) return;
        if (all_.ok()) {
            probe_ = PanelProbe(all_);
        }
        if (hi < items.item_count() && all_.ok()) pack_part();
    }
    bool ok() const { return measure_.ok() && row_.ok(); }

    const double* lower(int j) {
        double* row = row_.get();
        if (probe_.ok()) {
            all_.distances(probe_, items_, j, j, row, lanes_);
            for (int i = 0; i < j; ++i) {
                if (std::isnan(row[i])) row[i] = measure_(items_, j, items_, i);
            }
        } else {
            for (int i = 0; i < j; ++i) row[i] = measure_(items_, j, items_, i);
        }
        return row;
    }
    const double* range(int j) {
        double* row = row_.get();
        const int width = hi_ - lo_;
        if (part_.ok()) {
            part_.distances(items_, j, width, row, lanes_);
            for (int m = 0; m < width; ++m) {
                if (std::isnan(row[m])) row[m] = measure_(items_, j, items_, lo_ + m);
            }
        } else {
            for (int m = 0; m < width; ++m) row[m] = measure_(items_, j, items_, lo_ + m);
        }
        return row;
    }

private:
    // Panels of items lo .. hi-1 alone, through a view that starts at lo.
    void pack_part() {
        const int width = hi_ - lo_;
        const int features = items_.feature_count();
        if (items_.items_are_rows()) {
            const ItemView part(width, features, items_.data() + lo_, items_.mask() + lo_, 0);
            part_ = PanelSweep(measure_.kind(), measure_.weights(), features, width);
            if (part_.ok()) part_.pack(part, width);
            return;
        }
        shifted_data_ = Scratch<const double*>::allocate_int(features);
        shifted_mask_ = Scratch<const int*>::allocate_int(features);
        if (!shifted_data_ || !shifted_mask_) return;
        for (int f = 0; f < features; ++f) {
            shifted_data_[static_cast<std::size_t>(f)] = items_.data()[f] + lo_;
            shifted_mask_[static_cast<std::size_t>(f)] = items_.mask()[f] + lo_;
        }
        const ItemView part(features, width, shifted_data_.get(), shifted_mask_.get(), 1);
        part_ = PanelSweep(measure_.kind(), measure_.weights(), features, width);
        if (part_.ok()) part_.pack(part, width);
    }

    const ItemView& items_;
    DistanceMeasure measure_;
    const PanelSweep& all_;
    LaneSet lanes_;
    int lo_, hi_;
    Scratch<double> row_;
    PanelProbe probe_;
    PanelSweep part_;
    Scratch<const double*> shifted_data_;
    Scratch<const int*> shifted_mask_;
};

// Fewer items than this per thread are not worth a thread.
constexpr std::size_t kItemsPerThread = 64;

// Sums of every item, the parts on threads when the host allows; a part
// whose scratch could not be had is done afterwards on this thread.
// make_rows(lo, hi) gives a part's rows, with ok().
template <class MakeRows>
Status all_sums(int item_count, int k, const int* ids, double* sums, MakeRows&& make_rows) {
    const auto n = static_cast<std::size_t>(item_count);
    const std::size_t threads = part_count(n, configured_thread_count(), kItemsPerThread);
    if (threads > 1) {
        auto done = Scratch<unsigned char>::zeroed(n);
        if (done) {
            ThreadTeam team(threads);
            team.run(n, team.size(), [&](std::size_t begin, std::size_t end) noexcept {
                const int lo = static_cast<int>(begin), hi = static_cast<int>(end);
                auto rows = make_rows(lo, hi);
                if (!rows.ok()) return;
                sum_part(item_count, k, ids, lo, hi, rows, sums);
                for (std::size_t i = begin; i < end; ++i) done[i] = 1;
            });
            // Parts a thread could not do, on this thread, run by run.
            std::size_t i = 0;
            while (i < n) {
                if (done[i] != 0) {
                    ++i;
                    continue;
                }
                std::size_t end = i;
                while (end < n && done[end] == 0) ++end;
                const int lo = static_cast<int>(i), hi = static_cast<int>(end);
                auto rows = make_rows(lo, hi);
                if (!rows.ok()) return Status::out_of_memory;
                sum_part(item_count, k, ids, lo, hi, rows, sums);
                i = end;
            }
            return Status::ok;
        }
    }
    auto rows = make_rows(0, item_count);
    if (!rows.ok()) return Status::out_of_memory;
    sum_part(item_count, k, ids, 0, item_count, rows, sums);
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
    const LaneSet lanes = active_lane_set();
    // All items packed once, read by every part; without the memory for
    // that, the one-pair measure.
    PanelSweep all(measure.kind(), weights, items.feature_count(), n);
    if (all.ok()) all.pack(view, n);
    const Status status = all_sums(n, cluster_count, cluster_ids, p.sums.get(), [&](int lo, int hi) {
        return DataRows(view, measure, all, lanes, lo, hi);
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
    struct Rows : MatrixRows {
        bool ok() const { return true; }
    };
    const Status status =
        all_sums(item_count, cluster_count, cluster_ids, p.sums.get(), [&](int lo, int) {
            return Rows{{distances, lo}};
        });
    if (status != Status::ok) return status;
    finish(item_count, cluster_count, cluster_ids, p.sizes.get(), p.sums.get(), widths, neighbors);
    return Status::ok;
}

}  // namespace lacuna
