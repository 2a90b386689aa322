// The pruned nearest-centroid search of CentroidBounds: each item's bounds
// tested, the centroids they leave open compared through the caller's
// distances (see centroid_bounds.h for the bounds and their invariants).
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "numeric/lane_set.h"
#include "partition/centroid_bounds.h"
#include "partition/nearest_centroid.h"
#include "partition/partition_kernels.h"

namespace lacuna {

void CentroidBounds::refresh_stale(const ItemView& items, const ItemView& centroids,
                                   int first, int end, const int* ids, const int* nearest,
                                   double* best, CentroidDistances& source) {
    if (!lazy_) return;
    constexpr int kChunk = 256;
    int listed[kChunk];
    for (int start = first; start < end; start += kChunk) {
        const int stop = end - start < kChunk ? end : start + kChunk;
        int count = 0;
        for (int i = start; i < stop; ++i) {
            if (stale(i, ids[i])) {
                listed[count++] = i;
            } else if (nearest[i] == ids[i]) {
                best[i] = own_distance(i);
            }
        }
        renew_listed(items, centroids, listed, count, ids, source);
        for (int u = 0; u < count; ++u) {
            const int i = listed[u];
            if (nearest[i] == ids[i]) best[i] = own_distance(i);
        }
    }
}

Nearest CentroidBounds::sweep_in_full(int i, int own, float* bound, double* d,
                                      CentroidDistances& source) {
    source.all(i, d, item_complete_[static_cast<std::size_t>(i)] != 0);
    return settle_swept(i, own, bound, d);
}

void CentroidBounds::sweep_open_in_full(const int* open, int open_count, const int* ids,
                                        bool blind, double* d, CentroidDistances& source, int* nearest,
                                        double* best) {
    const unsigned char* const complete = item_complete_;
    const auto settle = [&](int i, const double* distances) {
        const auto item = static_cast<std::size_t>(i);
        const Nearest n = complete[item] == 0 || blind
                              ? nearest_centroid(distances, ids[i], cluster_count_)
                              : settle_swept(i, ids[i], bound_row(item), distances);
        nearest[item] = n.centroid;
        best[item] = n.distance;
    };
    int group[kSweptTogether];
    int gathered = 0;
    const PartitionKernels& kernels = partition_kernels(active_lane_set());
    const auto sweep_group = [&] {
        double* rows[kSweptTogether];
        if (source.complete_group(static_cast<const int*>(group), gathered, rows)) {
            if (gathered < kSweptTogether) {
                for (int q = 0; q < gathered; ++q) settle(group[q], rows[q]);
                gathered = 0;
                return;
            }
            // A full group's searches side by side, four at a time; every
            // item of it is complete.
            static_assert(kSweptTogether == 8);
            int own[kSweptTogether];
            for (int q = 0; q < kSweptTogether; ++q) own[q] = ids[group[q]];
            Nearest found[kSweptTogether];
            kernels.nearest_of_four(rows, own, cluster_count_, found);
            kernels.nearest_of_four(rows + 4, own + 4, cluster_count_, found + 4);
            for (int q = 0; q < kSweptTogether; ++q) {
                const auto item = static_cast<std::size_t>(group[q]);
                if (!blind) keep_swept(group[q], own[q], bound_row(item), rows[q]);
                nearest[item] = found[q].centroid;
                best[item] = found[q].distance;
            }
        } else {
            for (int q = 0; q < gathered; ++q) {
                source.all(group[q], d, true);
                settle(group[q], d);
            }
        }
        gathered = 0;
    };
    // Gathered without a branch on completeness (with gaps at random it
    // follows no pattern).
    for (int u = 0; u < open_count; ++u) {
        const int i = open[u];
        group[gathered] = i;
        gathered += complete[static_cast<std::size_t>(i)] != 0 ? 1 : 0;
        if (gathered == kSweptTogether) sweep_group();
    }
    if (gathered > 0) sweep_group();
    if (!any_gapped_) return;
    Nearest found[kSearchChunk + kOpenSpare];
    sweep_gapped(open, open_count, ids, d, source, found, false, !blind);
    for (int u = 0; u < open_count; ++u) {
        const auto item = static_cast<std::size_t>(open[u]);
        if (complete[item] != 0) continue;
        nearest[item] = found[u].centroid;
        best[item] = found[u].distance;
    }
}

void CentroidBounds::sweep_gapped(const int* open, int open_count, const int* ids, double* d,
                                  CentroidDistances& source, Nearest* found, bool unbounded_only,
                                  bool keep) {
    const unsigned char* const complete = item_complete_;
    const unsigned char* const bounded = bounded_;
    int group[kGappedSweptTogether];
    int place[kGappedSweptTogether];
    int gathered = 0;
    const PartitionKernels& kernels = partition_kernels(active_lane_set());
    const auto kept = [&](int q, const double* row) {
        const int i = group[q];
        if (keep && bounded[i] != 0) keep_swept(i, ids[i], bound_row(static_cast<std::size_t>(i)), row);
    };
    const auto sweep_group = [&] {
        double* rows[kGappedSweptTogether];
        if (!source.gapped_group(static_cast<const int*>(group), gathered, rows)) {
            for (int q = 0; q < gathered; ++q) {
                source.all(group[q], d, false);
                kept(q, d);
                found[place[q]] = nearest_centroid(d, ids[group[q]], cluster_count_);
            }
        } else if (gathered == kGappedSweptTogether) {
            static_assert(kGappedSweptTogether == 4);
            const int own[4] = {ids[group[0]], ids[group[1]], ids[group[2]], ids[group[3]]};
            Nearest four[4];
            kernels.nearest_of_four(rows, own, cluster_count_, four);
            for (int q = 0; q < kGappedSweptTogether; ++q) {
                kept(q, rows[q]);
                found[place[q]] = four[q];
            }
        } else {
            for (int q = 0; q < gathered; ++q) {
                kept(q, rows[q]);
                found[place[q]] = nearest_centroid(rows[q], ids[group[q]], cluster_count_);
            }
        }
        gathered = 0;
    };
    const unsigned char none = unbounded_only ? 1 : 0;
    for (int u = 0; u < open_count; ++u) {
        const auto item = static_cast<std::size_t>(open[u]);
        group[gathered] = open[u];
        place[gathered] = u;
        gathered += complete[item] == 0 && (bounded[item] & none) == 0 ? 1 : 0;
        if (gathered == kGappedSweptTogether) sweep_group();
    }
    if (gathered > 0) sweep_group();
}

// The search of one complete item whose own distance is up to date.
Nearest CentroidBounds::search(const ItemView& items, const ItemView& centroids, int i,
                               int own, float* bound, double* d, CentroidDistances& source) {
    const auto item = static_cast<std::size_t>(i);
    const double own_distance = *distance_slot(item);
    // A centroid is a candidate unless its bound proves it no closer; a NaN
    // limit makes every centroid one.
    const double limit = own_limit_[item];
    const double* const travelled = travelled_.get();
    int candidates = 0;
    for (int j = 0; j < cluster_count_; ++j) {
        candidates += (j != own && !(bound[j] > above(limit + travelled[j]))) ? 1 : 0;
    }
    if (candidates > sweep_above_) return sweep_in_full(i, own, bound, d, source);
    Nearest n{own, own_distance};
    // The bound on all other centroids is kept as keep_others keeps it,
    // from the values in hand: a wide load of the row just after these
    // narrow stores would wait for them.
    double least = std::numeric_limits<double>::infinity();
    for (int j = 0; j < cluster_count_; ++j) {
        if (j == own) continue;
        if (!(bound[j] > above(limit + travelled[j]))) {
            bound[j] = measured_bound(items, centroids, i, j, source, n);
        }
        least = less_other(least, bound, j);
    }
    keep_least_other(item, least);
    return n;
}

float CentroidBounds::measured_bound(const ItemView& items, const ItemView& centroids, int i,
                                     int j, CentroidDistances& source, Nearest& n) const {
    const double dj = pair(items, centroids, i, j, source);
    if (n.distance > dj) n = {j, dj};
    return stored_bound(dj, j, scale_below(static_cast<std::size_t>(i)));
}

[[gnu::always_inline]] inline
Nearest CentroidBounds::search_candidates(const ItemView& items, const ItemView& centroids,
                                          int i, int own, float* bound, double* d,
                                          CentroidDistances& source,
                                          std::uint64_t candidates, double least) {
    if (std::popcount(candidates) > sweep_above_) return sweep_in_full(i, own, bound, d, source);
    const auto item = static_cast<std::size_t>(i);
    Nearest n{own, *distance_slot(item)};
    // In ascending order, as search compares them.
    for (std::uint64_t rest = candidates; rest != 0; rest &= rest - 1) {
        const int j = std::countr_zero(rest);
        bound[j] = measured_bound(items, centroids, i, j, source, n);
        least = less_other(least, bound, j);
    }
    keep_least_other(item, least);
    return n;
}

double CentroidBounds::pair(const ItemView& items, const ItemView& centroids, int i,
                            int j, CentroidDistances& source) const {
    // A NaN, and any distance to a centroid with a gap, is the measure's
    // own; so is an item's with a gap until its shared weight is known.
    if (centroid_complete_[static_cast<std::size_t>(j)] == 0) return source.pair(i, j);
    double v = 0.0;
    if (item_complete_[static_cast<std::size_t>(i)] != 0) {
        v = complete_pair(items, i, centroids, j);
    } else if (shared_weight_ && items.items_are_rows()) {
        v = gapped_pair(items, i, centroids, j);
    } else {
        return source.pair(i, j);
    }
    return v == v ? v : source.pair(i, j);
}

void CentroidBounds::fetch_item(const ItemView& items, int item) const {
    const auto row_bytes = static_cast<std::size_t>(feature_count_) * sizeof(double);
    const char* const values = reinterpret_cast<const char*>(items.row(item));
    for (std::size_t line = 0; line < row_bytes; line += 64) __builtin_prefetch(values + line);
    __builtin_prefetch(values + row_bytes - 1);
    if (item_complete_[static_cast<std::size_t>(item)] != 0) return;
    // An item with gaps reads its flags as well.
    const char* const flags = reinterpret_cast<const char*>(items.mask_row(item));
    const std::size_t flag_bytes = row_bytes / 2;
    for (std::size_t line = 0; line < flag_bytes; line += 64) __builtin_prefetch(flags + line);
    __builtin_prefetch(flags + flag_bytes - 1);
}

void CentroidBounds::renew_listed(const ItemView& items, const ItemView& centroids,
                                  const int* listed, int count, const int* ids,
                                  CentroidDistances& source, bool fetched) {
    const auto settle = [&](int i, double distance) {
        const int own = ids[i];
        const double v = distance == distance ? distance : source.pair(i, own);
        keep_own(i, own, v);
        bound_row(static_cast<std::size_t>(i))[own] =
            stored_bound(v, own, scale_below(static_cast<std::size_t>(i)));
    };
    // Under AVX2 eight at a time, two independent chains of sums; the rows
    // of the items a few places ahead are fetched meanwhile.
    const BoundsKernels* const wide = wide_now();
    const int group = wide != nullptr ? 8 : 4;
    constexpr int kAhead = 8;
    // The first `settled` of a full group of items.
    const auto settle_group = [&](const int* group_items, int settled) {
        double found[8];
        if (wide != nullptr) {
            if (renew_eight(items, centroids, group_items, settled, ids, found, *wide)) return;
        } else {
            complete_pairs4(items, centroids, group_items, ids, found);
        }
        for (int q = 0; q < settled; ++q) settle(group_items[q], found[q]);
    };
    // Items with gaps (shared weights known), eight at a time under AVX2,
    // else four.
    const int gapped_group = wide != nullptr ? 8 : 4;
    int gapped_items[8];
    int gapped_count = 0;
    const auto settle_gapped = [&] {
        double found[8];
        if (wide != nullptr) {
            gapped_pairs8(items, centroids, gapped_items, gapped_count, ids, found, *wide);
        } else {
            gapped_pairs4(items, centroids, gapped_items, gapped_count, ids, found);
        }
        for (int q = 0; q < gapped_count; ++q) settle(gapped_items[q], found[q]);
        gapped_count = 0;
    };
    int u = 0;
    if (items.items_are_rows()) {
        int group_items[8];
        int gathered = 0;
        for (; u < count; ++u) {
            if (!fetched && u + kAhead < count) fetch_item(items, listed[u + kAhead]);
            const int i = listed[u];
            if (centroid_complete_[static_cast<std::size_t>(ids[i])] == 0 ||
                (item_complete_[static_cast<std::size_t>(i)] == 0 && !shared_weight_)) {
                settle(i, pair(items, centroids, i, ids[i], source));
                continue;
            }
            if (item_complete_[static_cast<std::size_t>(i)] == 0) {
                gapped_items[gapped_count++] = i;
                if (gapped_count == gapped_group) settle_gapped();
                continue;
            }
            group_items[gathered++] = i;
            if (gathered < group) continue;
            settle_group(group_items, group);
            gathered = 0;
        }
        if (gathered > 1) {
            // The rest as one group, the last item repeated (the same bits).
            for (int q = gathered; q < group; ++q) group_items[q] = group_items[gathered - 1];
            settle_group(group_items, gathered);
        } else if (gathered == 1) {
            settle(group_items[0], complete_pair(items, group_items[0], centroids, ids[group_items[0]]));
        }
        if (gapped_count > 0) settle_gapped();
        return;
    }
    for (; u < count; ++u) {
        const int i = listed[u];
        settle(i, pair(items, centroids, i, ids[i], source));
    }
}

void CentroidBounds::renew_own(const ItemView& items, const ItemView& centroids,
                               int first, int end, const int* ids, CentroidDistances& source) {
    const unsigned char* const complete = bounded_;
    // The items to renew are listed a chunk at a time without a branch (a
    // quarter of the items, say, in no order a predictor learns), then
    // renewed together.
    constexpr int kChunk = 256;
    int listed[kChunk + kOpenSpare];
    const BoundsKernels* const wide = cluster_count_ <= kMovedBits ? wide_now() : nullptr;
    for (int start = first; start < end; start += kChunk) {
        const int stop = end - start < kChunk ? end : start + kChunk;
        const int count = list_moved_members(complete, start, stop, ids, wide, listed);
        renew_listed(items, centroids, listed, count, ids, source);
    }
}

// The open items of [start, min(start + kSearchChunk, end)) listed in
// `open` (those the bound on all other centroids settles written, unless
// own distances are stale), and their records and rows fetched for the
// search that follows; their number.
[[gnu::always_inline]] inline
int CentroidBounds::list_open(const ItemView& items, int start, int end, const int* ids,
                              const BoundsKernels* wide, int* nearest, double* best,
                              int* open) const {
    const int stop = end - start < kSearchChunk ? end : start + kSearchChunk;
    int open_count = 0;
    if (fresh_steps_ > 0) {
        for (int i = start; i < stop; ++i) open[open_count++] = i;
        return open_count;
    }
    open_count = lazy_ ? settle_by_others(start, stop, ids, wide, nullptr, nullptr, open)
                       : settle_by_others(start, stop, ids, wide, nearest, best, open);
    const bool rows = items.items_are_rows();
    const auto row_bytes = static_cast<std::size_t>(feature_count_) * sizeof(double);
    const bool short_row = row_bytes <= 192;
    const std::size_t row_second = row_bytes > 64 ? 64 : row_bytes - 1;
    const std::size_t row_third = row_bytes > 128 ? 128 : row_bytes - 1;
    for (int u = 0; u < open_count; ++u) {
        const unsigned char* const record =
            records_ + static_cast<std::size_t>(open[u]) * record_bytes_;
        // A record of one line or less lies within one.
        if (record_bytes_ <= 64) {
            __builtin_prefetch(record);
        } else {
            for (std::size_t line = 0; line < record_bytes_; line += 64) {
                __builtin_prefetch(record + line);
            }
        }
        if (!rows) continue;
        const char* const row = reinterpret_cast<const char*>(items.row(open[u]));
        if (short_row) {
            // Up to four lines: every 64 bytes and the last byte.
            __builtin_prefetch(row);
            __builtin_prefetch(row + row_second);
            __builtin_prefetch(row + row_third);
            __builtin_prefetch(row + row_bytes - 1);
            continue;
        }
        for (std::size_t line = 0; line < row_bytes; line += 64) __builtin_prefetch(row + line);
        __builtin_prefetch(row + row_bytes - 1);
    }
    return open_count;
}

// The search of one open item of a step that does not sweep in full
// (inlined, as the pieces of the search are: a call per open item measured
// about 3% of a pass).
// With stale own distances an item the bound on all other centroids
// settles once its own distance is renewed stays: {own, NaN}, not written.
[[gnu::always_inline]] inline
Nearest CentroidBounds::search_open(const ItemView& items, const ItemView& centroids, int i,
                                    int own, double* d, CentroidDistances& source) {
    const auto item = static_cast<std::size_t>(i);
    if (bounded_[item] == 0) {
        source.all(i, d, false);
        return nearest_centroid(d, own, cluster_count_);
    }
    const float* const limits = own_limit_.get();
    if (lazy_ && others_[item] > above(static_cast<double>(limits[item]) + all_travel_)) {
        return {own, std::numeric_limits<double>::quiet_NaN()};
    }
    // The bounds one by one (the own bound is never above the limit).
    const auto k = static_cast<std::size_t>(cluster_count_);
    const double* const travelled = travelled_.get();
    float* const bound = bound_row(item);
    const double limit = limits[item];
    if (wide_ != nullptr && k <= kMaskedClusters) {
        double least = 0.0;
        const std::uint64_t near =
            wide_->near_centroids(bound, travelled, cluster_count_, limit, own, &least);
        const std::uint64_t own_bit = std::uint64_t{1} << own;
        if (near == own_bit) {
            keep_least_other(item, least);
            return {own, *distance_slot(item)};
        }
        return search_candidates(items, centroids, i, own, bound, d, source, near & ~own_bit,
                                 least);
    }
    int within = 0;
    for (std::size_t j = 0; j < k; ++j) {
        within += bound[j] <= above(limit + travelled[j]) ? 1 : 0;
    }
    if (within == 1 && bound[own] <= above(limit + travelled[own])) {
        keep_others(i, own, bound);
        return {own, *distance_slot(item)};
    }
    return search(items, centroids, i, own, bound, d, source);
}

void CentroidBounds::find_nearest(const ItemView& items, const ItemView& centroids,
                                  int first, int end, const int* ids, double* d,
                                  CentroidDistances& source, int* nearest, double* best,
                                  int* movers, int* mover_count) {
    const unsigned char* const complete = item_complete_;
    const bool blind = fresh_steps_ == 2;
    const bool fresh = fresh_steps_ > 0;
    if (!fresh) {
        if (lazy_) {
            if (!limits_widened_) widen_own_limits(first, end, ids);
        } else {
            renew_own(items, centroids, first, end, ids, source);
        }
    }
    // In chunks: the items of a chunk that the one bound on all other
    // centroids settles are found, and the bounds and rows of the others
    // fetched, while the open items of the chunk before are searched (each
    // item's search touches nothing of any other item).
    int open_store[2][kSearchChunk + kOpenSpare];
    const BoundsKernels* const wide = wide_now();
    const bool rows = items.items_are_rows();
    int next_count =
        first < end ? list_open(items, first, end, ids, wide, nearest, best, open_store[0]) : 0;
    int moving = 0;
    for (int start = first, chunk = 0; start < end; start += kSearchChunk, chunk ^= 1) {
        const int* const open = open_store[chunk];
        const int open_count = next_count;
        next_count = end - start > kSearchChunk
                         ? list_open(items, start + kSearchChunk, end, ids, wide, nearest, best,
                                     open_store[chunk ^ 1])
                         : 0;
        if (fresh) {
            sweep_open_in_full(open, open_count, ids, blind, d, source, nearest, best);
            continue;
        }
        if (lazy_) {
            // The stale among the open items renewed together first.
            int stale_items[kSearchChunk];
            int stale_count = 0;
            for (int u = 0; u < open_count; ++u) {
                const int i = open[u];
                stale_items[stale_count] = i;
                stale_count += complete[i] != 0 && stale(i, ids[i]) ? 1 : 0;
            }
            renew_listed(items, centroids, stale_items, stale_count, ids, source, rows);
        }
        // The open items with a gap are swept together first (each item's
        // search touches nothing of any other).
        Nearest gapped[kSearchChunk + kOpenSpare];
        if (any_gapped_) sweep_gapped(open, open_count, ids, d, source, gapped, true, false);
        for (int u = 0; u < open_count; ++u) {
            const int i = open[u];
            const int own = ids[i];
            const Nearest n = complete[i] == 0 && bounded_[i] == 0
                                  ? gapped[u]
                                  : search_open(items, centroids, i, own, d, source);
            // With stale own distances an item that stays is not written
            // (nearest[i] is ids[i] already).
            if (lazy_ && n.centroid == own) continue;
            nearest[i] = n.centroid;
            best[i] = n.distance;
            if (movers != nullptr && n.centroid != own) movers[moving++] = i;
        }
    }
    if (mover_count != nullptr) *mover_count = moving;
}

}  // namespace lacuna
