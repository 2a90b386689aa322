#include "partition/centroid_bounds.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "partition/step_total.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

#include "numeric/transpose4_avx2.h"
#endif

#include "partition/packed_positions.h"

namespace lacuna {

namespace {

// Weights outside this range (other than 0) could lose relative precision
// to underflow inside a product, which the absolute widening does not cover.
constexpr double kSmallestWeight = 1e-250;
constexpr double kLargestWeight = 1e250;

#if defined(__x86_64__) && defined(__SSE2__)
// One pair's term of a feature, formed as the scalar loop forms it.
__attribute__((target("avx2"), always_inline)) inline __m256d pair_term(__m256d w, __m256d t,
                                                                      __m256d sign,
                                                                      bool squared) {
    return squared ? _mm256_mul_pd(_mm256_mul_pd(w, t), t)
                   : _mm256_mul_pd(_mm256_andnot_pd(sign, t), w);
}

// float_above lane by lane: the float just above each value (NaN stays
// NaN).
__attribute__((target("avx2"), always_inline)) inline __m128 float_above_lanes(__m256d v) {
    __m256d r = _mm256_mul_pd(v, _mm256_set1_pd(1.0 + 0x1p-22));
    r = _mm256_blendv_pd(r, _mm256_set1_pd(static_cast<double>(1e-29f)),
                         _mm256_cmp_pd(v, _mm256_set1_pd(1e-30), _CMP_LT_OQ));
    r = _mm256_blendv_pd(r, _mm256_set1_pd(std::numeric_limits<double>::infinity()),
                         _mm256_cmp_pd(v, _mm256_set1_pd(1e30), _CMP_NLE_UQ));
    r = _mm256_blendv_pd(r, _mm256_set1_pd(std::numeric_limits<double>::quiet_NaN()),
                         _mm256_cmp_pd(v, v, _CMP_UNORD_Q));
    return _mm256_cvtpd_ps(r);
}

// stored_bound lane by lane for distances to complete centroids that have
// travelled so far, before the caller's own conditions (a finite distance,
// a complete centroid), which it applies by a mask: 0 where the norm or
// the bound is too small to keep.
__attribute__((target("avx2"), always_inline)) inline __m256d stored_bound_lanes(
    __m256d distance, __m256d travelled, double relative, double absolute, bool squared) {
    const __m256d keep = _mm256_set1_pd(1.0 - relative);
    const __m256d down = _mm256_set1_pd(1.0 - 0x1p-50);
    const __m256d float_max = _mm256_set1_pd(static_cast<double>(FLT_MAX));
    const __m256d v = _mm256_mul_pd(
        _mm256_sub_pd(_mm256_mul_pd(distance, keep), _mm256_set1_pd(absolute)), keep);
    const __m256d norm = squared ? _mm256_mul_pd(_mm256_sqrt_pd(v), down) : v;
    const __m256d t = _mm256_mul_pd(_mm256_add_pd(norm, travelled), down);
    const __m256d known = _mm256_and_pd(_mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_GT_OQ),
                                        _mm256_cmp_pd(t, _mm256_set1_pd(1e-30), _CMP_GE_OQ));
    const __m256d capped =
        _mm256_blendv_pd(_mm256_mul_pd(t, _mm256_set1_pd(1.0 - 0x1p-22)), float_max,
                         _mm256_cmp_pd(t, float_max, _CMP_GE_OQ));
    return _mm256_and_pd(capped, known);
}

// Lanes j .. j + 3 that hold centroid own, as a mask.
__attribute__((target("avx2"), always_inline)) inline __m256d own_lanes(int j, int own) {
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(
        _mm256_add_epi64(_mm256_set1_epi64x(j), _mm256_setr_epi64x(0, 1, 2, 3)),
        _mm256_set1_epi64x(own)));
}

// The least of four lanes (a minimum is the same whatever the order).
__attribute__((target("avx2"), always_inline)) inline double least_of_lanes(__m256d v) {
    const __m128d pair = _mm_min_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(_mm_min_sd(pair, _mm_unpackhi_pd(pair, pair)));
}

// Eight pairs' sums as two sets of four side by side, one lane each (two
// independent chains): four features of every row loaded at once and
// turned so that a vector holds one feature of four pairs; each lane still
// adds its terms one at a time in feature order, formed as the scalar loop
// forms them (no FMA).
__attribute__((target("avx2"))) void pair_sums8_avx2(const double* const x[8],
                                                     const double* const c[8],
                                                     const double* weights, int count,
                                                     bool squared, double* sums) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d s[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    int f = 0;
    // The small loops are unrolled on request: at -O2 they would keep
    // by_feature in memory, 2.4 times slower.
    for (; f + 4 <= count; f += 4) {
        __m256d by_feature[2][4];
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
#pragma GCC unroll 4
            for (int u = 0; u < 4; ++u) {
                by_feature[h][u] = _mm256_sub_pd(_mm256_loadu_pd(x[4 * h + u] + f),
                                                 _mm256_loadu_pd(c[4 * h + u] + f));
            }
            transpose4(by_feature[h][0], by_feature[h][1], by_feature[h][2], by_feature[h][3]);
        }
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            const __m256d w = _mm256_set1_pd(weights[f + q]);
            s[0] = _mm256_add_pd(s[0], pair_term(w, by_feature[0][q], sign, squared));
            s[1] = _mm256_add_pd(s[1], pair_term(w, by_feature[1][q], sign, squared));
        }
    }
    for (; f < count; ++f) {
        const __m256d w = _mm256_set1_pd(weights[f]);
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            const double* const* const xh = x + 4 * h;
            const double* const* const ch = c + 4 * h;
            const __m256d t = _mm256_set_pd(xh[3][f] - ch[3][f], xh[2][f] - ch[2][f],
                                            xh[1][f] - ch[1][f], xh[0][f] - ch[0][f]);
            s[h] = _mm256_add_pd(s[h], pair_term(w, t, sign, squared));
        }
    }
    _mm256_storeu_pd(sums, s[0]);
    _mm256_storeu_pd(sums + 4, s[1]);
    _mm256_zeroupper();
}

// One complete pair's sum of terms in feature order: the differences and
// terms four features at a time, each then added to the one running sum
// in turn, so the bits are the scalar loop's.
__attribute__((target("avx2"))) double pair_sum_avx2(const double* x, const double* c,
                                                   const double* weights, int count,
                                                   bool squared) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    double sum = 0.0;
    int f = 0;
    for (; f + 4 <= count; f += 4) {
        const __m256d t = _mm256_sub_pd(_mm256_loadu_pd(x + f), _mm256_loadu_pd(c + f));
        const __m256d term = pair_term(_mm256_loadu_pd(weights + f), t, sign, squared);
        const __m128d low = _mm256_castpd256_pd128(term);
        const __m128d high = _mm256_extractf128_pd(term, 1);
        sum += _mm_cvtsd_f64(low);
        sum += _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
        sum += _mm_cvtsd_f64(high);
        sum += _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
    }
    _mm256_zeroupper();
    for (; f < count; ++f) {
        const double t = x[f] - c[f];
        sum += squared ? (weights[f] * t) * t : std::fabs(t) * weights[f];
    }
    return sum;
}

// stored_bound for centroids [0, count) four at a time, the same
// operations lane by lane, the conditions as masks; returns how many were
// stored (a multiple of four).
__attribute__((target("avx2"))) int stored_bounds_avx2(const double* d, int count,
                                                     const unsigned char* complete,
                                                     const double* travelled,
                                                     double relative, double absolute,
                                                     bool squared, float* bound) {
    const __m256d largest = _mm256_set1_pd(DBL_MAX);
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m256d distance = _mm256_loadu_pd(d + j);
        std::int32_t flags = 0;
        std::memcpy(&flags, complete + j, sizeof flags);
        const __m256d gap = _mm256_castsi256_pd(_mm256_cmpeq_epi64(
            _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(flags)), _mm256_setzero_si256()));
        const __m256d known =
            _mm256_andnot_pd(gap, _mm256_cmp_pd(distance, largest, _CMP_LE_OQ));
        const __m256d value = stored_bound_lanes(distance, _mm256_loadu_pd(travelled + j),
                                                 relative, absolute, squared);
        _mm_storeu_ps(bound + j, _mm256_cvtpd_ps(_mm256_and_pd(value, known)));
    }
    return j;
}

// For eight finite distances d of items to their complete centroids, which
// have travelled so far: float_above(limit_for(d)) into limit and
// stored_bound(d) into bound, the scalar operations lane by lane.
__attribute__((target("avx2"))) void renewed_limits_and_bounds_avx2(
    const double* d, const double* travelled, double relative, double absolute, double tiny,
    bool squared, float* limit, float* bound) {
    const __m256d grow = _mm256_set1_pd(1.0 + relative);
    const __m256d twice_absolute = _mm256_set1_pd(2.0 * absolute);
    const __m256d smallest_added = _mm256_set1_pd(tiny);
    const __m256d up = _mm256_set1_pd(1.0 + 0x1p-50);
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
        const __m256d distance = _mm256_loadu_pd(d + 4 * h);
        // limit_for, then float_above.
        const __m256d reach = _mm256_add_pd(
            _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(distance, grow), twice_absolute), grow),
            smallest_added);
        const __m256d high = squared ? _mm256_mul_pd(_mm256_sqrt_pd(reach), up) : reach;
        _mm_storeu_ps(limit + 4 * h, float_above_lanes(high));
        _mm_storeu_ps(bound + 4 * h,
                      _mm256_cvtpd_ps(stored_bound_lanes(distance,
                                                         _mm256_loadu_pd(travelled + 4 * h),
                                                         relative, absolute, squared)));
    }
    _mm256_zeroupper();
}

// widened_limit for the limits of member[0 .. count), eight at a time (the
// limits fetched and stored one by one, widened in lanes by the same
// operations); returns how many were widened, a multiple of eight.
__attribute__((target("avx2"))) int widen_limits_avx2(float* limits, const int* member,
                                                    int count, double step, double relative) {
    const __m256d moved = _mm256_set1_pd(step);
    const __m256d up = _mm256_set1_pd(1.0 + 0x1p-50);
    const __m256d spread = _mm256_set1_pd((1.0 + relative) * (1.0 + 0x1p-50));
    int u = 0;
    for (; u + 8 <= count; u += 8) {
        const int* const at = member + u;
        alignas(32) float widened[8];
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            const int* const four = at + 4 * h;
            const __m256d l = _mm256_cvtps_pd(
                _mm_setr_ps(limits[four[0]], limits[four[1]], limits[four[2]], limits[four[3]]));
            // float_above(((limit + step) up) spread)
            _mm_store_ps(widened + 4 * h,
                         float_above_lanes(_mm256_mul_pd(
                             _mm256_mul_pd(_mm256_add_pd(l, moved), up), spread)));
        }
#pragma GCC unroll 8
        for (int q = 0; q < 8; ++q) limits[at[q]] = widened[q];
    }
    _mm256_zeroupper();
    return u;
}

// settle_by_others eight items at a time, every item's stay written, the
// open ones listed without a branch.  The comparison is made in float
// lanes against a threshold no lower than the double one: with the travel
// rounded up (travel_above), limit + travel and the raise by 2^-21 lose at
// most 2^-24 each, which leaves the threshold above (limit + travel)(1 +
// 2^-22).  An item it leaves open that the double comparison would settle
// is searched, which finds where it stays.
__attribute__((target("avx2"))) int settle_by_others_avx2(
    int start, int stop, const unsigned char* complete, const float* others,
    const float* limits, double all_travel, float travel_above, const int* ids,
    const double* own_distance, int* nearest, double* best, int* open) {
    const __m256 travel = _mm256_set1_ps(travel_above);
    const __m256 widen = _mm256_set1_ps(1.0f + 0x1p-21f);
    int open_count = 0;
    int i = start;
    const bool record = nearest != nullptr;
    for (; i + 8 <= stop; i += 8) {
        if (record) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(nearest + i),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ids + i)));
            _mm256_storeu_pd(best + i, _mm256_loadu_pd(own_distance + i));
            _mm256_storeu_pd(best + i + 4, _mm256_loadu_pd(own_distance + i + 4));
        }
        const __m256 above_limit = _mm256_cmp_ps(
            _mm256_loadu_ps(others + i),
            _mm256_mul_ps(_mm256_add_ps(_mm256_loadu_ps(limits + i), travel), widen),
            _CMP_GT_OQ);
        unsigned incomplete = 0;
        if (complete != nullptr) {
            const __m256i whole = _mm256_cmpeq_epi32(
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(complete + i))),
                _mm256_setzero_si256());
            incomplete = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(whole)));
        }
        const auto settled = static_cast<unsigned>(_mm256_movemask_ps(above_limit));
        const unsigned left = (~settled | incomplete) & 0xffu;
        open_count += store_flagged_positions(open + open_count, left, i);
    }
    _mm256_zeroupper();
    for (; i < stop; ++i) {
        const auto item = static_cast<std::size_t>(i);
        if (record) {
            nearest[item] = ids[i];
            best[item] = own_distance[item];
        }
        open[open_count] = i;
        const double limit = (static_cast<double>(limits[item]) + all_travel) * (1.0 + 0x1p-50);
        open_count += (complete == nullptr || complete[item] != 0) && others[item] > limit ? 0 : 1;
    }
    return open_count;
}

__attribute__((target("avx2"))) int list_moved_members_avx2(int start, int stop,
                                                            const unsigned char* complete,
                                                            std::uint32_t moved_bits, const int* ids,
                                                            int* listed) {
    const __m256i moved = _mm256_set1_epi32(static_cast<int>(moved_bits));
    const __m256i one = _mm256_set1_epi32(1);
    int count = 0;
    int i = start;
    for (; i + 8 <= stop; i += 8) {
        const __m256i own = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ids + i));
        const __m256i own_moved = _mm256_and_si256(_mm256_srlv_epi32(moved, own), one);
        const __m256i whole = _mm256_cvtepu8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(complete + i)));
        const __m256i skip = _mm256_or_si256(_mm256_cmpeq_epi32(own_moved, _mm256_setzero_si256()),
                                             _mm256_cmpeq_epi32(whole, _mm256_setzero_si256()));
        const unsigned take =
            ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(skip))) & 0xffu;
        count += store_flagged_positions(listed + count, take, i);
    }
    _mm256_zeroupper();
    for (; i < stop; ++i) {
        listed[count] = i;
        count += (complete[i] != 0) & ((moved_bits >> ids[i]) & 1u);
    }
    return count;
}
#endif

}  // namespace

int CentroidBounds::list_renewed_avx2(int start, int stop, const int* ids,
                                      int* listed) const {
#if defined(__x86_64__) && defined(__SSE2__)
    return list_moved_members_avx2(start, stop, item_complete_, moved_bits_, ids, listed);
#else
    int count = 0;
    for (int i = start; i < stop; ++i) {
        listed[count] = i;
        count += (item_complete_[i] != 0) & ((moved_bits_ >> ids[i]) & 1u);
    }
    return count;
#endif
}

void CentroidBounds::store_bounds(const double* d, float* bound) const {
    int j = 0;
#if defined(__x86_64__) && defined(__SSE2__)
    if (active_lane_set() == LaneSet::avx2) {
        j = stored_bounds_avx2(d, cluster_count_, centroid_complete_.get(), travelled_.get(),
                               relative_, absolute_, squared_, bound);
    }
#endif
    for (; j < cluster_count_; ++j) bound[j] = stored_bound(d[j], j);
}

int CentroidBounds::settle_by_others(int start, int stop, const int* ids, bool avx2,
                                     int* nearest, double* best, int* open) const {
    const unsigned char* const complete = item_complete_;
    const float* const others = others_.get();
    const float* const limits = own_limit_.get();
    const double* const own = own_distance_.get();
#if defined(__x86_64__) && defined(__SSE2__)
    if (avx2) {
        // With stale own distances every item is complete.
        return settle_by_others_avx2(start, stop, lazy_ ? nullptr : complete, others, limits,
                                     all_travel_, float_above(all_travel_), ids, own, nearest,
                                     best, open);
    }
#else
    static_cast<void>(avx2);  // only x86 has the AVX2 lanes
#endif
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
    : squared_(kind == MeasureKind::euclidean), weights_(weights), item_complete_(complete_items),
      cluster_count_(cluster_count), feature_count_(items.feature_count()) {
    if (kind != MeasureKind::euclidean && kind != MeasureKind::cityblock) return;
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
    const CentroidBoundsMargins margins = centroid_bounds_margins(feature_count_, total);
    relative_ = margins.relative;
    absolute_ = margins.absolute;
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
    bool any_complete = false;
    for (int i = 0; i < items.item_count(); ++i) {
        any_complete = any_complete || complete_items[i] != 0;
    }
    if (!any_complete) return;
    // A pair costs about what a sweep costs for four centroids.
    sweep_above_ = cluster_count / 4 > 1 ? cluster_count / 4 : 1;
    active_ = true;
}

bool CentroidBounds::allow_stale_own(const ItemView& items) {
    if (!active_ || !squared_) return false;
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
    constexpr double up = 1.0 + 0x1p-50;
    const double spread = (1.0 + relative_) * up;
    return float_above(((static_cast<double>(limit) + step) * up) * spread);
}

void CentroidBounds::widen_listed(const int* clusters, int listed, const int* const* members,
                                  const int* sizes) {
    if (!lazy_ || sweeps_in_full()) return;
    // With stale own distances every item is complete.
    float* const limits = own_limit_.get();
    const bool avx2 = active_lane_set() == LaneSet::avx2;
    for (int l = 0; l < listed; ++l) {
        const auto j = static_cast<std::size_t>(clusters[l]);
        if (moved_[j] == 0) continue;
        const double step = step_move_[j];
        const int* const member = members[l];
        int u = 0;
#if defined(__x86_64__) && defined(__SSE2__)
        if (avx2) u = widen_limits_avx2(limits, member, sizes[l], step, relative_);
#endif
        for (; u < sizes[l]; ++u) {
            const int i = member[u];
            limits[i] = widened_limit(limits[i], step);
        }
    }
    limits_widened_ = true;
}

#if defined(__x86_64__) && defined(__SSE2__)
__attribute__((target("avx2"))) void CentroidBounds::keep_others_avx2(int i, int own,
                                                                      const float* bound) const {
    const double* const travelled = travelled_.get();
    const __m256d down = _mm256_set1_pd(1.0 - 0x1p-50);
    const __m256d infinity = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    // Each lane keeps the least norm of its centroids, as the scalar loop
    // keeps the least of all.
    __m256d nearest = infinity;
    int j = 0;
    for (; j + 4 <= cluster_count_; j += 4) {
        const __m256d norm = _mm256_mul_pd(
            _mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(bound + j)), _mm256_loadu_pd(travelled + j)),
            down);
        nearest = _mm256_min_pd(_mm256_blendv_pd(norm, infinity, own_lanes(j, own)), nearest);
    }
    double least = least_of_lanes(nearest);
    _mm256_zeroupper();
    for (; j < cluster_count_; ++j) {
        const double norm = other_norm(bound, j);
        least = j != own && norm < least ? norm : least;
    }
    keep_least_other(static_cast<std::size_t>(i), least);
}

__attribute__((target("avx2"))) std::uint64_t CentroidBounds::near_centroids_avx2(
    const float* bound, double limit, int own, double* least_far) const {
    const double* const travelled = travelled_.get();
    const __m256d up = _mm256_set1_pd(1.0 + 0x1p-50);
    const __m256d down = _mm256_set1_pd(1.0 - 0x1p-50);
    const __m256d infinity = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    const __m256d base = _mm256_set1_pd(limit);
    __m256d nearest = infinity;
    std::uint64_t near = 0;
    int j = 0;
    for (; j + 4 <= cluster_count_; j += 4) {
        const __m256d moved = _mm256_loadu_pd(travelled + j);
        const __m256d b = _mm256_cvtps_pd(_mm_loadu_ps(bound + j));
        const __m256d reach = _mm256_mul_pd(_mm256_add_pd(base, moved), up);
        // Not above: a NaN limit makes every centroid near, as in search.
        const __m256d is_near = _mm256_cmp_pd(b, reach, _CMP_NGT_UQ);
        near |= static_cast<std::uint64_t>(_mm256_movemask_pd(is_near)) << j;
        const __m256d norm = _mm256_mul_pd(_mm256_sub_pd(b, moved), down);
        nearest = _mm256_min_pd(
            _mm256_blendv_pd(norm, infinity, _mm256_or_pd(own_lanes(j, own), is_near)), nearest);
    }
    double least = least_of_lanes(nearest);
    _mm256_zeroupper();
    for (; j < cluster_count_; ++j) {
        if (!(bound[j] > above(limit + travelled[j]))) {
            near |= std::uint64_t{1} << j;
            continue;
        }
        const double norm = other_norm(bound, j);
        least = j != own && norm < least ? norm : least;
    }
    *least_far = least;
    return near;
}
#else
void CentroidBounds::keep_others_avx2(int, int, const float*) const {}
std::uint64_t CentroidBounds::near_centroids_avx2(const float*, double, int, double*) const {
    return 0;
}
#endif

void CentroidBounds::widen_own_limits(int first, int end, const int* ids) const {
    const unsigned char* const moved = moved_.get();
    const unsigned char* const complete = item_complete_;
    float* const limits = own_limit_.get();
    const bool avx2 = active_lane_set() == LaneSet::avx2 && cluster_count_ <= kMovedBits;
    constexpr int kChunk = 256;
    int listed[kChunk + kOpenSpare];
    for (int start = first; start < end; start += kChunk) {
        const int stop = end - start < kChunk ? end : start + kChunk;
        int count = 0;
        if (avx2) {
            count = list_renewed_avx2(start, stop, ids, listed);
        } else {
            for (int i = start; i < stop; ++i) {
                listed[count] = i;
                count += (complete[i] != 0) & (moved[ids[i]] != 0);
            }
        }
        for (int u = 0; u < count; ++u) {
            const int i = listed[u];
            limits[i] = widened_limit(limits[i], step_move_[static_cast<std::size_t>(ids[i])]);
        }
    }
}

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
    const double gamma = (count * u) / (1.0 - count * u);
    const double eta = (gamma + 2.0 * u) * mean_error_norm_ * (1.0 + 0x1p-50);
    const double real_low = (moved_by * (1.0 - relative_) - absolute_) * (1.0 - relative_);
    const double apart = real_low > 0.0 ? below(std::sqrt(real_low)) : 0.0;
    const double far = apart > eta ? below(apart - eta) : 0.0;
    // Rounded down whatever the sign.
    const auto lower = [](double v) { return v >= 0.0 ? below(v) : above(v); };
    return lower(count * lower(below(far * far) - above(eta * eta)));
}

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
    if (items.items_are_rows() && active_lane_set() == LaneSet::avx2) {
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
                complete_pairs8_avx2(items, view, eight, ids, found);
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

double CentroidBounds::complete_pair(const ItemView& items, int i,
                                     const ItemView& centroids, int j) const {
    if (items.items_are_rows()) {
        const double* const x = items.row(i);
        const double* const c = centroids.row(j);
#if defined(__x86_64__) && defined(__SSE2__)
        // The weights add up to total_weight_ in the same order.
        if (avx2_) return pair_sum_avx2(x, c, weights_, feature_count_, squared_) / total_weight_;
#endif
        return mean_over_features([&](int f) { return x[f]; }, [&](int f) { return c[f]; });
    }
    return mean_over_features([&](int f) { return items.value(i, f); },
                              [&](int f) { return centroids.value(j, f); });
}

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
    avx2_ = active_lane_set() == LaneSet::avx2;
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

void CentroidBounds::complete_pairs8_avx2(const ItemView& items, const ItemView& centroids,
                                          const int* eight_items, const int* ids,
                                          double* out) const {
#if defined(__x86_64__) && defined(__SSE2__)
    const double* x[8];
    const double* c[8];
    for (int u = 0; u < 8; ++u) {
        x[u] = items.row(eight_items[u]);
        c[u] = centroids.row(ids[eight_items[u]]);
    }
    double sums[8];
    pair_sums8_avx2(x, c, weights_, feature_count_, squared_, sums);
    for (int u = 0; u < 8; ++u) out[u] = sums[u] / total_weight_;
#else
    complete_pairs4(items, centroids, eight_items, ids, out);
    complete_pairs4(items, centroids, eight_items + 4, ids, out + 4);
#endif
}

#if defined(__x86_64__) && defined(__SSE2__)
__attribute__((target("avx2"))) bool CentroidBounds::renew_eight_avx2(
    const ItemView& items, const ItemView& centroids, const int* eight_items, int settled,
    const int* ids, double* distance) const {
    complete_pairs8_avx2(items, centroids, eight_items, ids, distance);
    for (int u = 0; u < settled; ++u) {
        if (!(distance[u] <= DBL_MAX)) return false;
    }
    double travelled[8];
    for (int u = 0; u < 8; ++u) {
        travelled[u] = travelled_[static_cast<std::size_t>(ids[eight_items[u]])];
    }
    float limit[8];
    float bound[8];
    renewed_limits_and_bounds_avx2(distance, travelled, relative_, absolute_, kTiny, squared_,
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
#else
bool CentroidBounds::renew_eight_avx2(const ItemView&, const ItemView&, const int*, int,
                                      const int*, double*) const {
    return false;
}
#endif

void CentroidBounds::complete_pairs4(const ItemView& items, const ItemView& centroids,
                                     const int* four_items, const int* ids,
                                     double* out) const {
    const double* x[4];
    const double* c[4];
    for (int u = 0; u < 4; ++u) {
        x[u] = items.row(four_items[u]);
        c[u] = centroids.row(ids[four_items[u]]);
    }
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    if (squared_) {
        for (int f = 0; f < feature_count_; ++f) {
            const double w = weights_[f];
            const double t0 = x[0][f] - c[0][f], t1 = x[1][f] - c[1][f];
            const double t2 = x[2][f] - c[2][f], t3 = x[3][f] - c[3][f];
            s0 += (w * t0) * t0;
            s1 += (w * t1) * t1;
            s2 += (w * t2) * t2;
            s3 += (w * t3) * t3;
        }
    } else {
        for (int f = 0; f < feature_count_; ++f) {
            const double w = weights_[f];
            s0 += std::fabs(x[0][f] - c[0][f]) * w;
            s1 += std::fabs(x[1][f] - c[1][f]) * w;
            s2 += std::fabs(x[2][f] - c[2][f]) * w;
            s3 += std::fabs(x[3][f] - c[3][f]) * w;
        }
    }
    out[0] = s0 / total_weight_;
    out[1] = s1 / total_weight_;
    out[2] = s2 / total_weight_;
    out[3] = s3 / total_weight_;
}

// At least the norm behind a computed distance.
double CentroidBounds::upper_norm(double distance) const {
    if (!(distance <= DBL_MAX)) return std::numeric_limits<double>::infinity();
    const double v = distance * (1.0 + relative_) + absolute_;
    return (squared_ ? std::sqrt(v) : v) * (1.0 + relative_) + kTiny;
}

}  // namespace lacuna
