#include "partition/centroid_bounds.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "partition/step_total.h"

#include "numeric/lane_set.h"
#include "numeric/pair_terms.h"
#include "partition/partition_kernels.h"

namespace lacuna {

namespace {

// Weights outside this range (other than 0) could lose relative precision
// to underflow inside a product, which the absolute widening does not cover.
constexpr double kSmallestWeight = 1e-250;
constexpr double kLargestWeight = 1e250;


}  // namespace

const BoundsKernels* CentroidBounds::wide_now() {
    return partition_kernels(active_lane_set()).bounds;
}

void CentroidBounds::store_bounds(const double* d, float* bound, double scale) const {
    int j = 0;
    if (scale != 1.0) {
        for (; j < cluster_count_; ++j) bound[j] = stored_bound(d[j], j, scale);
        return;
    }
    if (const BoundsKernels* const wide = wide_now()) {
        j = wide->stored_bounds(d, cluster_count_, centroid_complete_.get(), travelled_.get(),
                                relative_, absolute_, root_, bound);
    }
    for (; j < cluster_count_; ++j) bound[j] = stored_bound(d[j], j);
}

int CentroidBounds::settle_by_others(int start, int stop, const int* ids,
                                     const BoundsKernels* wide,
                                     int* nearest, double* best, int* open) const {
    const unsigned char* const complete = bounded_;
    const float* const others = others_.get();
    const float* const limits = own_limit_.get();
    const double* const own = own_distance_.get();
    if (wide != nullptr) {
        // With stale own distances every item is complete.
        return wide->settle_by_others(start, stop, lazy_ ? nullptr : complete, others, limits,
                                      all_travel_, float_above(all_travel_), ids, own, nearest,
                                      best, open);
    }
    int open_count = 0;
    for (int i = start; i < stop; ++i) {
        const auto item = static_cast<std::size_t>(i);
        if (complete[item] != 0 &&
            others[item] > above(static_cast<double>(limits[item]) + all_travel_)) {
            if (nearest != nullptr) {
                nearest[item] = ids[i];
                best[item] = own[item];
            }
            continue;
        }
        open[open_count++] = i;
    }
    return open_count;
}

CentroidBounds::CentroidBounds(const ItemView& items, const unsigned char* complete_items,
                               int cluster_count, MeasureKind kind, const double* weights)
    : squared_(kind == MeasureKind::euclidean || kind == MeasureKind::scaled_euclidean ||
               kind == MeasureKind::scaled_sqeuclidean),
      root_(kind == MeasureKind::euclidean || kind == MeasureKind::scaled_sqeuclidean),
      weights_(weights), item_complete_(complete_items),
      cluster_count_(cluster_count), feature_count_(items.feature_count()) {
    // The norms behind the measures (Elkan 2003; Hamerly 2010: the
    // triangle inequality of a norm of the difference): for 'e' and 'q' the
    // root of the distance, a weighted Euclidean norm (times 1 / sqrt(W)
    // for 'e'); for 'E' the distance itself, the same norm; for 'b' and
    // 'B' the distance, a weighted city-block norm.  The correlations and
    // rank measures are no norms of the difference: their searches stay
    // full.
    switch (kind) {
        case MeasureKind::euclidean:
        case MeasureKind::cityblock:
            close_ = BoundsClose::mean;
            break;
        case MeasureKind::scaled_sqeuclidean:
        case MeasureKind::scaled_cityblock:
            close_ = BoundsClose::scaled;
            break;
        case MeasureKind::scaled_euclidean:
            close_ = BoundsClose::scaled_root;
            break;
        default:
            return;
    }
    if (complete_items == nullptr || cluster_count < 2 || feature_count_ < 1) return;
    // The measure's own total of the weights of a complete pair.
    double total = 0.0;
    for (int f = 0; f < feature_count_; ++f) {
        const double w = weights[f];
        if (!(w == 0.0 || (w >= kSmallestWeight && w <= kLargestWeight))) return;
        total += w;
    }
    if (!(total >= kSmallestWeight && total <= kLargestWeight)) return;
    total_weight_ = total;
    // An item with gaps has bounds only where its features' weight is at
    // least kSmallestWeight, and so at least the least positive weight:
    // the margins allow for that weight (near underflow a distance is the
    // sum's error over the weight).
    bounded_ = item_complete_;
    double least_weight = total;
    for (int i = 0; i < items.item_count() && !any_gapped_; ++i) {
        any_gapped_ = complete_items[i] == 0;
    }
    for (int f = 0; any_gapped_ && f < feature_count_; ++f) {
        const double w = weights[f];
        least_weight = w > 0.0 && w < least_weight ? w : least_weight;
    }
    if (any_gapped_) gapped_items_.emplace(items);
    // The scaled sums are not divided by the shared weight but multiplied
    // by W / Wshared: their error near underflow is the mean's times W.
    const CentroidBoundsMargins margins = centroid_bounds_margins(
        feature_count_, close_ == BoundsClose::mean ? least_weight : least_weight / total);
    relative_ = margins.relative;
    absolute_ = margins.absolute;
    // A root's error near zero is at most the root of its argument's.
    if (close_ == BoundsClose::scaled_root) absolute_ = 2.0 * std::sqrt(absolute_);
    if (!(relative_ < 1e-3)) return;

    const auto items_n = static_cast<std::size_t>(items.item_count());
    const auto k = static_cast<std::size_t>(cluster_count);
    // The bounds, then the version at a multiple of four bytes and the
    // distance at one of eight; a record fills half a line or whole lines.
    if (k > (std::numeric_limits<std::size_t>::max() - 64) / sizeof(float) / 2) return;
    version_offset_ = k * sizeof(float);
    distance_offset_ = (version_offset_ + sizeof(unsigned) + 7) / 8 * 8;
    const std::size_t used = distance_offset_ + sizeof(double);
    record_bytes_ = used <= 32 ? 32 : (used + 63) / 64 * 64;
    std::size_t record_total = 0;
    if (!checked_bytes(items_n, record_bytes_, record_total) ||
        record_total > std::numeric_limits<std::size_t>::max() - 64) {
        return;
    }
    // Zeroed: every version starts at 0.
    record_store_ = Scratch<unsigned char>::zeroed(record_total + 64);
    if (record_store_) {
        const auto address = reinterpret_cast<std::uintptr_t>(record_store_.get());
        records_ = record_store_.get() + (64 - address % 64) % 64;
    }
    // Zeroed: the pass over all items reads (and then ignores) the entries
    // of items with a missing feature, which no step writes.
    own_distance_ = Scratch<double>::zeroed(items_n);
    own_limit_ = Scratch<float>::zeroed(items_n);
    std::size_t centroid_values = 0;
    if (!checked_bytes(k, static_cast<std::size_t>(feature_count_), centroid_values)) return;
    previous_ = Scratch<double>::allocate(centroid_values);
    centroid_complete_ = Scratch<unsigned char>::zeroed(k);
    moved_ = Scratch<unsigned char>::zeroed(k);
    travelled_ = Scratch<double>::zeroed(k);
    others_ = Scratch<float>::zeroed(items_n);
    if (!record_store_ || !own_distance_ || !own_limit_ || !previous_ ||
        !centroid_complete_ || !moved_ || !travelled_ || !others_) {
        return;
    }
    // Every item may have bounds: the complete ones from the start, those
    // with gaps once their scales are taken (see after_centroids).  Until
    // then, and where an item has none, the item is swept in full.
    // A pair costs about what a sweep costs for four centroids.
    sweep_above_ = cluster_count / 4 > 1 ? cluster_count / 4 : 1;
    active_ = true;
}

void CentroidBounds::take_gapped_scales() {
    if (!gapped_items_) return;
    const ItemView& items = *gapped_items_;
    const int n = items.item_count();
    const auto count = static_cast<std::size_t>(n);
    bounded_store_ = Scratch<unsigned char>::allocate(count);
    scale_low_ = Scratch<double>::allocate(count);
    scale_high_ = Scratch<double>::allocate(count);
    shared_weight_ = Scratch<double>::allocate(count);
    gapped_items_.reset();
    if (!bounded_store_ || !scale_low_ || !scale_high_ || !shared_weight_) {
        // Without their memory the items with gaps are compared in full.
        scale_low_ = Scratch<double>();
        scale_high_ = Scratch<double>();
        shared_weight_ = Scratch<double>();
        return;
    }
    // The weight W_x is summed with at most F roundings, and the quotient
    // and root add two: 1 / s_x is widened by four times that each way.
    const double spread = (static_cast<double>(feature_count_) + 4.0) * 0x1p-51;
    for (int i = 0; i < n; ++i) {
        const auto item = static_cast<std::size_t>(i);
        bounded_store_[item] = item_complete_[i];
        scale_low_[item] = 1.0;
        scale_high_[item] = 1.0;
        if (item_complete_[i] != 0) continue;
        double present = 0.0;
        if (items.items_are_rows()) {
            const int* const mask = items.mask_row(i);
            for (int f = 0; f < feature_count_; ++f) {
                const std::uint64_t here = std::uint64_t{0} - (mask[f] != 0 ? 1u : 0u);
                present += std::bit_cast<double>(std::bit_cast<std::uint64_t>(weights_[f]) & here);
            }
        } else {
            for (int f = 0; f < feature_count_; ++f) {
                present += items.present(i, f) ? weights_[f] : 0.0;
            }
        }
        shared_weight_[item] = present;
        // An item whose weight could lose precision to underflow is
        // compared in full.
        if (!(present >= kSmallestWeight)) {
            scale_low_[item] = scale_high_[item] = 0.0;
            continue;
        }
        const double share = present / total_weight_;
        const double scale = squared_ ? std::sqrt(share) : share;
        bounded_store_[item] = 1;
        scale_low_[item] = scale * (1.0 - spread);
        scale_high_[item] = scale * (1.0 + spread);
    }
    bounded_ = bounded_store_.get();
}

bool CentroidBounds::allow_stale_own(const ItemView& items) {
    if (!active_ || !squared_ || close_ != BoundsClose::mean) return false;
    // Every item complete and every value at most 1e100 in size: distances
    // then are numbers or infinite, never NaN, and the roundings of a mean
    // are bounded by the largest value of its feature.
    constexpr double kLargest = 1e100;
    std::size_t feature_values = 0;
    const auto n = static_cast<std::size_t>(items.item_count());
    const auto k = static_cast<std::size_t>(cluster_count_);
    Scratch<double> largest = Scratch<double>::zeroed(static_cast<std::size_t>(feature_count_));
    if (!largest || !checked_bytes(n, static_cast<std::size_t>(feature_count_), feature_values)) {
        return false;
    }
    for (int i = 0; i < items.item_count(); ++i) {
        if (item_complete_[static_cast<std::size_t>(i)] == 0) return false;
        for (int f = 0; f < feature_count_; ++f) {
            const double size = std::fabs(items.value(i, f));
            if (!(size <= kLargest)) return false;
            largest[static_cast<std::size_t>(f)] =
                size > largest[static_cast<std::size_t>(f)] ? size : largest[static_cast<std::size_t>(f)];
        }
    }
    version_ = Scratch<unsigned>::zeroed(k);
    move_distance_ = Scratch<double>::zeroed(k);
    step_move_ = Scratch<double>::zeroed(k);
    if (!version_ || !move_distance_ || !step_move_) return false;
    // sum over f of w_f X_f^2 / W, X_f the largest size of feature f,
    // rounded up: a mean's error is at most (gamma(n - 1) + 2u) X_f at f.
    double weighted = 0.0;
    for (int f = 0; f < feature_count_; ++f) {
        const double x = largest[static_cast<std::size_t>(f)];
        weighted += (weights_[f] * x) * x;
    }
    mean_error_norm_ =
        std::sqrt(weighted / total_weight_ * (1.0 + (feature_count_ + 4.0) * 0x1p-52)) *
        (1.0 + 0x1p-50);
    lazy_ = true;
    return true;
}

// A member of a centroid that moved by m is, in the real norm, at most m
// farther from it than its limit allowed; 1 + relative more covers the
// rounding of its distance now (the widenings compound, looser each step,
// never too tight).  Every rounding goes up.
float CentroidBounds::widened_limit(float limit, double step) const {
    // A limit of 2 and a step of 0.5 give a float just above 2.5.
    constexpr double up = 1.0 + 0x1p-50;
    const double spread = (1.0 + relative_) * up;
    return float_above(((static_cast<double>(limit) + step) * up) * spread);
}

void CentroidBounds::widen_listed(const int* clusters, int listed, const int* const* members,
                                  const int* sizes) {
    if (!lazy_ || sweeps_in_full()) return;
    // With stale own distances every item is complete.
    float* const limits = own_limit_.get();
    const BoundsKernels* const wide = wide_now();
    for (int l = 0; l < listed; ++l) {
        const auto j = static_cast<std::size_t>(clusters[l]);
        if (moved_[j] == 0) continue;
        const double step = step_move_[j];
        const int* const member = members[l];
        int u = 0;
        if (wide != nullptr) u = wide->widen_limits(limits, member, sizes[l], step, relative_);
        for (; u < sizes[l]; ++u) {
            const int i = member[u];
            limits[i] = widened_limit(limits[i], step);
        }
    }
    limits_widened_ = true;
}

int CentroidBounds::list_moved_members(const unsigned char* among, int start, int stop,
                                       const int* ids, const BoundsKernels* wide,
                                       int* listed) const {
    if (wide != nullptr) return wide->list_moved_members(start, stop, among, moved_bits_, ids, listed);
    const unsigned char* const moved = moved_.get();
    int count = 0;
    for (int i = start; i < stop; ++i) {
        listed[count] = i;
        count += (among[i] != 0) & (moved[ids[i]] != 0);
    }
    return count;
}

void CentroidBounds::widen_own_limits(int first, int end, const int* ids) {
    const unsigned char* const complete = item_complete_;
    float* const limits = own_limit_.get();
    const BoundsKernels* const wide = cluster_count_ <= kMovedBits ? wide_now() : nullptr;
    constexpr int kChunk = 256;
    int listed[kChunk + kOpenSpare];
    for (int start = first; start < end; start += kChunk) {
        const int stop = end - start < kChunk ? end : start + kChunk;
        const int count = list_moved_members(complete, start, stop, ids, wide, listed);
        for (int u = 0; u < count; ++u) {
            const int i = listed[u];
            limits[i] = widened_limit(limits[i], step_move_[static_cast<std::size_t>(ids[i])]);
        }
    }
}

// Gives a lower bound on how much the summed squared distances of the n members fell when centroid
// j moved. A centroid that stayed gives 0; an unknown or infinite move, or no members, gives minus
// infinity, which promises nothing. For n = 10 and a squared move of 4, `apart` is about 2, eta is
// tiny for moderate values, and the result is just under 10 * 4 = 40.
double CentroidBounds::centroid_gain(int j, int n) const {
    const auto slot = static_cast<std::size_t>(j);
    if (moved_[slot] == 0) return 0.0;
    const double moved_by = move_distance_[slot];
    if (!(moved_by >= 0.0 && moved_by <= DBL_MAX) || n < 1) {
        return -std::numeric_limits<double>::infinity();
    }
    // The mean m of the members and the centroids c (new) and c' (before)
    // as points: the members' real distances fell by n (|m - c'|^2 -
    // |m - c|^2) in the measure's norm, |m - c| <= eta and |m - c'| >=
    // |c - c'| - eta.
    constexpr double u = 0x1p-53;
    const double count = static_cast<double>(n);
    // The usual bound n * u / (1 - n * u) on the relative error of a sum of n terms; eta turns it
    // into a distance between the stored centroid and the exact mean.
    const double gamma = (count * u) / (1.0 - count * u);
    const double eta = (gamma + 2.0 * u) * mean_error_norm_ * (1.0 + 0x1p-50);
    // The recorded move is itself a rounded result, so it is lowered by the margins as a stored
    // bound is. If nothing positive is left, `apart` is 0 and the gain can come out slightly
    // negative.
    const double real_low = (moved_by * (1.0 - relative_) - absolute_) * (1.0 - relative_);
    const double apart = real_low > 0.0 ? below(std::sqrt(real_low)) : 0.0;
    const double far = apart > eta ? below(apart - eta) : 0.0;
    // Rounded down whatever the sign.
    const auto lower = [](double v) { return v >= 0.0 ? below(v) : above(v); };
    return lower(count * lower(below(far * far) - above(eta * eta)));
}

// Measures against the row that before_centroids kept. For a centroid that did not move the
// current row has the same bits and is used instead, because its kept row may date from an earlier
// step or never have been written.
double CentroidBounds::distance_before_update(const ItemView& items, int i,
                                              const ItemView& centroids, int j) const {
    const auto slot = static_cast<std::size_t>(j);
    if (moved_[slot] == 0) return complete_pair(items, i, centroids, j);
    const double* const kept = previous_.get() + slot * feature_count_;
    if (items.items_are_rows()) {
        const double* const x = items.row(i);
        return mean_over_features([&](int f) { return x[f]; }, [&](int f) { return kept[f]; });
    }
    return mean_over_features([&](int f) { return items.value(i, f); },
                              [&](int f) { return kept[f]; });
}

double CentroidBounds::total_over_items(const ItemView& items, const ItemView& centroids,
                                        const int* ids, bool before) const {
    const int item_count = items.item_count();
    double total = 0.0;
    int i = 0;
    const BoundsKernels* const wide = wide_now();
    if (items.items_are_rows() && wide != nullptr) {
        // The centroids as they were: the moved ones' rows kept before the
        // update.
        Scratch<const double*> rows =
            Scratch<const double*>::allocate(static_cast<std::size_t>(cluster_count_));
        if (rows) {
            for (int j = 0; j < cluster_count_; ++j) {
                const auto slot = static_cast<std::size_t>(j);
                rows[slot] = before && moved_[slot] != 0
                                 ? previous_.get() + slot * static_cast<std::size_t>(feature_count_)
                                 : centroids.row(j);
            }
            const ItemView view(cluster_count_, feature_count_, rows.get(), centroids.mask(), 0);
            int eight[8];
            double found[8];
            for (; i + 8 <= item_count; i += 8) {
                for (int u = 0; u < 8; ++u) eight[u] = i + u;
                complete_pairs8(items, view, eight, ids, found, *wide);
                for (int u = 0; u < 8; ++u) total = add_to_total(total, found[u]);
            }
        }
    }
    for (; i < item_count; ++i) {
        const double d = before ? distance_before_update(items, i, centroids, ids[i])
                                : complete_pair(items, i, centroids, ids[i]);
        total = add_to_total(total, d);
    }
    return total;
}

double CentroidBounds::gapped_pair(const ItemView& items, int i, const ItemView& centroids,
                                   int j) const {
    const double* const x = items.row(i);
    const int* const mask = items.mask_row(i);
    const double* const c = centroids.row(j);
    double sum = 0.0;
    for (int f = 0; f < feature_count_; ++f) {
        const double d = x[f] - c[f];
        const double term = squared_ ? (weights_[f] * d) * d : std::fabs(d) * weights_[f];
        const std::uint64_t here = std::uint64_t{0} - (mask[f] != 0 ? 1u : 0u);
        sum += std::bit_cast<double>(std::bit_cast<std::uint64_t>(term) & here);
    }
    return close(sum, shared_weight_[static_cast<std::size_t>(i)]);
}

void CentroidBounds::gapped_pairs4(const ItemView& items, const ItemView& centroids,
                                   const int* four_items, int count, const int* ids,
                                   double* out) const {
    const double* x[4];
    const int* mask[4];
    const double* c[4];
    for (int u = 0; u < 4; ++u) {
        const int i = four_items[u < count ? u : count - 1];
        x[u] = items.row(i);
        mask[u] = items.mask_row(i);
        c[u] = centroids.row(ids[i]);
    }
    const auto term = [&](int u, int f) {
        const double d = x[u][f] - c[u][f];
        const double t = squared_ ? (weights_[f] * d) * d : std::fabs(d) * weights_[f];
        const std::uint64_t here = std::uint64_t{0} - (mask[u][f] != 0 ? 1u : 0u);
        return std::bit_cast<double>(std::bit_cast<std::uint64_t>(t) & here);
    };
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int f = 0; f < feature_count_; ++f) {
        s0 += term(0, f);
        s1 += term(1, f);
        s2 += term(2, f);
        s3 += term(3, f);
    }
    const double sums[4] = {s0, s1, s2, s3};
    for (int u = 0; u < count; ++u) {
        out[u] = close(sums[u], shared_weight_[static_cast<std::size_t>(four_items[u])]);
    }
}

void CentroidBounds::gapped_pairs8(const ItemView& items, const ItemView& centroids,
                                   const int* eight_items, int count, const int* ids,
                                   double* out, const BoundsKernels& wide) const {
    const double* x[8];
    const int* mask[8];
    const double* c[8];
    for (int u = 0; u < 8; ++u) {
        const int i = eight_items[u < count ? u : count - 1];
        x[u] = items.row(i);
        mask[u] = items.mask_row(i);
        c[u] = centroids.row(ids[i]);
    }
    std::uint64_t words[8];
    if (presence_words_ != nullptr) {
        for (int u = 0; u < 8; ++u) words[u] = presence_words_[eight_items[u < count ? u : count - 1]];
    }
    double sums[8];
    wide.gapped_sums8(x, mask, presence_words_ != nullptr ? words : nullptr, c, weights_,
                      feature_count_, squared_, sums);
    for (int u = 0; u < count; ++u) {
        out[u] = close(sums[u], shared_weight_[static_cast<std::size_t>(eight_items[u])]);
    }
}

double CentroidBounds::complete_pair(const ItemView& items, int i,
                                     const ItemView& centroids, int j) const {
    if (items.items_are_rows()) {
        const double* const x = items.row(i);
        const double* const c = centroids.row(j);
        // The weights add up to total_weight_ in the same order.
        if (wide_ != nullptr) {
            return close(wide_->pair_sum(x, c, weights_, feature_count_, squared_), total_weight_);
        }
        return mean_over_features([&](int f) { return x[f]; }, [&](int f) { return c[f]; });
    }
    return mean_over_features([&](int f) { return items.value(i, f); },
                              [&](int f) { return centroids.value(j, f); });
}

// Has to run while the centroids still hold their old values, with the same flags that
// after_centroids receives later. In a fresh step nothing is saved, because after_centroids then
// compares nothing.
void CentroidBounds::before_centroids(const ItemView& centroids,
                                      const unsigned char* recomputed) {
    if (!active_ || fresh_steps_ > 0) return;
    for (int j = 0; j < cluster_count_; ++j) {
        if (recomputed[j] == 0) continue;
        double* const keep = previous_.get() + static_cast<std::size_t>(j) * feature_count_;
        for (int f = 0; f < feature_count_; ++f) keep[f] = centroids.value(j, f);
    }
}

void CentroidBounds::after_centroids(const ItemView& centroids,
                                     const unsigned char* recomputed) {
    if (!active_) return;
    // The first step that keeps bounds is the first that needs the scales.
    if (fresh_steps_ == 1) take_gapped_scales();
    wide_ = wide_now();
    const bool fresh = fresh_steps_ > 0;
    if (fresh) all_travel_ = 0.0;
    double largest_step = 0.0;
    moved_bits_ = 0;
    for (int j = 0; j < cluster_count_; ++j) {
        const auto slot = static_cast<std::size_t>(j);
        moved_[slot] = 0;
        if (fresh) travelled_[slot] = 0.0;
        if (recomputed[j] == 0) continue;
        const bool was_complete = centroid_complete_[slot] != 0;
        const bool complete = centroids.complete(j);
        centroid_complete_[slot] = complete ? 1 : 0;
        if (fresh) continue;
        const double* const kept = previous_.get() + slot * feature_count_;
        bool same = was_complete && complete;
        // The same bits give the same distances: such a centroid has not moved.
        for (int f = 0; same && f < feature_count_; ++f) {
            same = std::bit_cast<std::uint64_t>(kept[f]) ==
                   std::bit_cast<std::uint64_t>(centroids.value(j, f));
        }
        if (same) continue;
        moved_[slot] = 1;
        if (lazy_) version_[slot] += 1;
        if (j < kMovedBits) moved_bits_ |= std::uint32_t{1} << j;
        double move = std::numeric_limits<double>::infinity();
        if (was_complete && complete) {
            const double moved_by = mean_over_features(
                [&](int f) { return kept[f]; }, [&](int f) { return centroids.value(j, f); });
            if (lazy_) move_distance_[slot] = moved_by;
            move = upper_norm(moved_by);
        } else if (lazy_) {
            move_distance_[slot] = std::numeric_limits<double>::quiet_NaN();
        }
        const double before = travelled_[slot];
        travelled_[slot] = above(before + move);
        const double step = above(travelled_[slot] - before);
        if (lazy_) step_move_[slot] = step;
        largest_step = step > largest_step ? step : largest_step;
    }
    if (largest_step > 0.0) all_travel_ = above(all_travel_ + largest_step);
}

void CentroidBounds::complete_pairs8(const ItemView& items, const ItemView& centroids,
                                     const int* eight_items, const int* ids, double* out,
                                     const BoundsKernels& wide) const {
    const double* x[8];
    const double* c[8];
    for (int u = 0; u < 8; ++u) {
        x[u] = items.row(eight_items[u]);
        c[u] = centroids.row(ids[eight_items[u]]);
    }
    double sums[8];
    wide.pair_sums8(x, c, weights_, feature_count_, squared_, sums);
    for (int u = 0; u < 8; ++u) out[u] = close(sums[u], total_weight_);
}

bool CentroidBounds::renew_eight(const ItemView& items, const ItemView& centroids,
                                 const int* eight_items, int settled, const int* ids,
                                 double* distance, const BoundsKernels& wide) {
    complete_pairs8(items, centroids, eight_items, ids, distance, wide);
    for (int u = 0; u < settled; ++u) {
        if (!(distance[u] <= DBL_MAX)) return false;
    }
    double travelled[8];
    for (int u = 0; u < 8; ++u) {
        travelled[u] = travelled_[static_cast<std::size_t>(ids[eight_items[u]])];
    }
    float limit[8];
    float bound[8];
    wide.renewed_limits_and_bounds(distance, travelled, relative_, absolute_, kTiny, root_,
                                   limit, bound);
    for (int u = 0; u < settled; ++u) {
        const int i = eight_items[u];
        const auto item = static_cast<std::size_t>(i);
        const auto own = static_cast<std::size_t>(ids[i]);
        *distance_slot(item) = distance[u];
        if (lazy_) {
            *version_slot(item) = version_[own];
        } else {
            own_distance_[item] = distance[u];
        }
        own_limit_[item] = limit[u];
        bound_row(item)[own] = bound[u];
    }
    return true;
}

void CentroidBounds::complete_pairs4(const ItemView& items, const ItemView& centroids,
                                     const int* four_items, const int* ids,
                                     double* out) const {
    const double* x[4];
    const double* c[4];
    for (int u = 0; u < 4; ++u) {
        x[u] = items.row(four_items[u]);
        c[u] = centroids.row(ids[four_items[u]]);
    }
    using L = ScalarLanes;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    if (squared_) {
        for (int f = 0; f < feature_count_; ++f) {
            const double w = weights_[f];
            s0 += L::squared_term(L::difference(x[0][f], c[0][f]), w);
            s1 += L::squared_term(L::difference(x[1][f], c[1][f]), w);
            s2 += L::squared_term(L::difference(x[2][f], c[2][f]), w);
            s3 += L::squared_term(L::difference(x[3][f], c[3][f]), w);
        }
    } else {
        for (int f = 0; f < feature_count_; ++f) {
            const double w = weights_[f];
            s0 += L::absolute_term(L::difference(x[0][f], c[0][f]), w);
            s1 += L::absolute_term(L::difference(x[1][f], c[1][f]), w);
            s2 += L::absolute_term(L::difference(x[2][f], c[2][f]), w);
            s3 += L::absolute_term(L::difference(x[3][f], c[3][f]), w);
        }
    }
    out[0] = close(s0, total_weight_);
    out[1] = close(s1, total_weight_);
    out[2] = close(s2, total_weight_);
    out[3] = close(s3, total_weight_);
}

// At least the norm behind a computed distance.
double CentroidBounds::upper_norm(double distance) const {
    if (!(distance <= DBL_MAX)) return std::numeric_limits<double>::infinity();
    const double v = distance * (1.0 + relative_) + absolute_;
    return (root_ ? std::sqrt(v) : v) * (1.0 + relative_) + kTiny;
}

}  // namespace lacuna
