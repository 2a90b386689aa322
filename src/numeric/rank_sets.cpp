#include "numeric/rank_sets.h"

#include <bit>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "numeric/distance_finish.h"
#include "numeric/lane_set.h"

namespace lacuna {

void build_rank_sets(const int* sorted, int count, const double* key,
                     std::size_t key_stride, int n, std::uint64_t* sets) {
    std::uint64_t* const below = sets + 2;
    std::uint64_t* const up_to = sets + 2 + n;
    for (int f = 0; f < n; ++f) below[f] = up_to[f] = 0;
    std::uint64_t present = 0;
    bool ties = false;
    std::uint64_t lower = 0;  // the features of the runs passed so far
    int q = 0;
    while (q < count) {
        const double v = key[static_cast<std::size_t>(sorted[q]) * key_stride];
        std::uint64_t run = 0;
        int end = q;
        while (end < count && key[static_cast<std::size_t>(sorted[end]) * key_stride] == v) {
            run |= std::uint64_t{1} << sorted[end];
            ++end;
        }
        for (int t = q; t < end; ++t) {
            below[sorted[t]] = lower;
            up_to[sorted[t]] = lower | run;
        }
        ties = ties || end - q > 1;
        lower |= run;
        present |= run;
        q = end;
    }
    sets[0] = present;
    sets[1] = ties ? 1 : 0;
}

namespace {

// Over every feature f, with b = |below[f] & shared| and u = |up_to[f] &
// shared| of each item, a = b + u: twice the rank plus one where f is
// shared, 0 where the item lacks f.
struct TiedSums {
    std::int64_t products = 0;   // sum of a_x a_y (0 unless f is shared)
    std::int64_t x_squares = 0;  // sum of a_x^2 where a_y > 0 (f shared)
    std::int64_t y_squares = 0;  // sum of a_y^2 where a_x > 0
};

// Four times the sums of the ranks' squares and products over the m
// shared features.  Without ties in either item the ranks are 0 .. m - 1:
// the squares sum to (m - 1) m (2m - 1) / 6 and the products are those of
// the below counts (an absent feature's zero word makes its product 0).
// With ties, from the sums above: the shared a's sum to m^2 (the ranks to
// m (m - 1) / 2, ties or not), so 4 Sxy = sum a_x a_y - 2 m^2 + m and
// likewise for the squares.
template <class Sums>
[[gnu::always_inline]] inline double spearman_body(const std::uint64_t* x,
                                                   const std::uint64_t* y, int n, Sums sums) {
    const std::uint64_t shared = x[0] & y[0];
    if (shared == 0) return 0.0;
    const int m = std::popcount(shared);
    if ((x[1] | y[1]) == 0) {
        return spearman_without_ties(sums.untied(x + 2, y + 2, shared, n), m);
    }
    const TiedSums t = sums.tied(x + 2, y + 2, x + 2 + n, y + 2 + n, shared, n);
    const std::int64_t correction = 2 * static_cast<std::int64_t>(m) * m - m;
    return spearman_from(static_cast<double>(t.x_squares - correction) * 0.25,
                         static_cast<double>(t.y_squares - correction) * 0.25,
                         static_cast<double>(t.products - correction) * 0.25, m);
}

// The pairs of x with y + j * stride: an untied pair leaves its product
// sum in out[j] and its shared count in untied[j] for the closing;
// every other pair its distance, and 0 in untied[j].
template <class Sums>
[[gnu::always_inline]] inline void spearman_sums_many(const std::uint64_t* x,
                                                      const std::uint64_t* y,
                                                      std::size_t stride, int count, int n,
                                                      int* untied, double* out, Sums sums) {
    for (int j = 0; j < count; ++j) {
        const std::uint64_t* const yj = y + stride * static_cast<std::size_t>(j);
        const std::uint64_t shared = x[0] & yj[0];
        if (shared != 0 && (x[1] | yj[1]) == 0) {
            untied[j] = std::popcount(shared);
            out[j] = static_cast<double>(sums.untied(x + 2, yj + 2, shared, n));
        } else {
            untied[j] = 0;
            out[j] = spearman_body(x, yj, n, sums);
        }
    }
}

// One feature at a time; inlined into each variant, so that the counts
// compile to the variant's instructions.
struct PlainSums {
    [[gnu::always_inline]] std::int64_t untied(const std::uint64_t* x_below,
                                               const std::uint64_t* y_below,
                                               std::uint64_t shared, int n) const {
        std::int64_t products = 0;
        for (int f = 0; f < n; ++f) {
            products += static_cast<std::int64_t>(std::popcount(x_below[f] & shared)) *
                        std::popcount(y_below[f] & shared);
        }
        return products;
    }
    [[gnu::always_inline]] TiedSums tied(const std::uint64_t* x_below,
                                         const std::uint64_t* y_below,
                                         const std::uint64_t* x_up_to,
                                         const std::uint64_t* y_up_to, std::uint64_t shared,
                                         int n) const {
        TiedSums t;
        for (int f = 0; f < n; ++f) {
            const std::int64_t ax =
                std::popcount(x_below[f] & shared) + std::popcount(x_up_to[f] & shared);
            const std::int64_t ay =
                std::popcount(y_below[f] & shared) + std::popcount(y_up_to[f] & shared);
            t.products += ax * ay;
            t.x_squares += ay > 0 ? ax * ax : 0;
            t.y_squares += ax > 0 ? ay * ay : 0;
        }
        return t;
    }
};

#if defined(__x86_64__)
#define LACUNA_POPCNT __attribute__((target("popcnt")))
#define LACUNA_AVX2_POPCNT __attribute__((target("avx2,popcnt")))

// Bits of each 64-bit lane of w, counted by nibbles through a table
// (vpshufb) and summed per lane (vpsadbw).
LACUNA_AVX2_POPCNT inline __m256i lane_counts(__m256i w) {
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,
                                           0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_and_si256(w, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(w, 4), nibble);
    const __m256i bytes = _mm256_add_epi8(_mm256_shuffle_epi8(table, low),
                                          _mm256_shuffle_epi8(table, high));
    return _mm256_sad_epu8(bytes, _mm256_setzero_si256());
}

LACUNA_AVX2_POPCNT inline __m256i masked_counts(const std::uint64_t* words, __m256i mask) {
    return lane_counts(
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words)), mask));
}

LACUNA_AVX2_POPCNT inline std::int64_t lane_total(__m256i v) {
    alignas(32) std::int64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

// The same sums four features at a time; the integer sums are exact, so
// the grouping changes nothing.  (Calls of their own: a function of the
// generic target cannot inline them.)
struct Avx2Sums {
    LACUNA_AVX2_POPCNT std::int64_t untied(const std::uint64_t* x_below,
                                           const std::uint64_t* y_below,
                                           std::uint64_t shared, int n) const {
        const __m256i mask = _mm256_set1_epi64x(static_cast<long long>(shared));
        __m256i sum = _mm256_setzero_si256();
        int f = 0;
        for (; f + 4 <= n; f += 4) {
            sum = _mm256_add_epi64(sum, _mm256_mul_epu32(masked_counts(x_below + f, mask),
                                                         masked_counts(y_below + f, mask)));
        }
        std::int64_t products = lane_total(sum);
        for (; f < n; ++f) {
            products += static_cast<std::int64_t>(__builtin_popcountll(x_below[f] & shared)) *
                        __builtin_popcountll(y_below[f] & shared);
        }
        return products;
    }
    LACUNA_AVX2_POPCNT TiedSums tied(const std::uint64_t* x_below,
                                     const std::uint64_t* y_below,
                                     const std::uint64_t* x_up_to,
                                     const std::uint64_t* y_up_to, std::uint64_t shared,
                                     int n) const {
        const __m256i mask = _mm256_set1_epi64x(static_cast<long long>(shared));
        const __m256i zero = _mm256_setzero_si256();
        __m256i products = zero, x_squares = zero, y_squares = zero;
        int f = 0;
        for (; f + 4 <= n; f += 4) {
            const __m256i ax = _mm256_add_epi64(masked_counts(x_below + f, mask),
                                                masked_counts(x_up_to + f, mask));
            const __m256i ay = _mm256_add_epi64(masked_counts(y_below + f, mask),
                                                masked_counts(y_up_to + f, mask));
            products = _mm256_add_epi64(products, _mm256_mul_epu32(ax, ay));
            x_squares = _mm256_add_epi64(
                x_squares, _mm256_and_si256(_mm256_mul_epu32(ax, ax),
                                            _mm256_cmpgt_epi64(ay, zero)));
            y_squares = _mm256_add_epi64(
                y_squares, _mm256_and_si256(_mm256_mul_epu32(ay, ay),
                                            _mm256_cmpgt_epi64(ax, zero)));
        }
        TiedSums t;
        t.products = lane_total(products);
        t.x_squares = lane_total(x_squares);
        t.y_squares = lane_total(y_squares);
        for (; f < n; ++f) {
            const std::int64_t ax = __builtin_popcountll(x_below[f] & shared) +
                                    __builtin_popcountll(x_up_to[f] & shared);
            const std::int64_t ay = __builtin_popcountll(y_below[f] & shared) +
                                    __builtin_popcountll(y_up_to[f] & shared);
            t.products += ax * ay;
            t.x_squares += ay > 0 ? ax * ax : 0;
            t.y_squares += ax > 0 ? ay * ay : 0;
        }
        return t;
    }
};
#else
#define LACUNA_POPCNT
#endif

}  // namespace

namespace {

// Four times the sum of the squares of the ranks 0 .. m - 1.
std::int64_t untied_squares(int m) {
    const std::int64_t mm = m;
    return 2 * (mm - 1) * mm * (2 * mm - 1) / 3;
}

// What spearman_from computes for an untied pair before the products
// enter, by shared feature count m: the squared mean rank and the root
// of the spreads' product (0 where a spread is not positive: the distance
// is then 1).  Both spreads are those of 0 .. m - 1, so the root is the
// same in every such pair: kept once, not taken per pair.
struct UntiedClose {
    double mean_rank_squared[kRankSetFeatures + 1];
    double root[kRankSetFeatures + 1];
};

UntiedClose untied_close() {
    UntiedClose c{};
    for (int m = 1; m <= kRankSetFeatures; ++m) {
        const double mean_rank = (m - 1) * 0.5;
        const double mean_rank_squared = mean_rank * mean_rank;
        const double squares = static_cast<double>(untied_squares(m)) * 0.25;
        const double spread = squares / m - mean_rank_squared;
        c.mean_rank_squared[m] = mean_rank_squared;
        c.root[m] = spread <= 0.0 ? 0.0 : std::sqrt(spread * spread);
    }
    return c;
}

}  // namespace

double spearman_without_ties(std::int64_t products, int m) {
    const double sxy = static_cast<double>(4 * products) * 0.25;
    if (m <= kRankSetFeatures) {
        static const UntiedClose close = untied_close();
        if (close.root[m] == 0.0) return 1.0;
        return 1.0 - (sxy / m - close.mean_rank_squared[m]) / close.root[m];
    }
    const double squares = static_cast<double>(untied_squares(m)) * 0.25;
    return spearman_from(squares, squares, sxy, m);
}

double spearman_from_rank_sets_portable(const std::uint64_t* x, const std::uint64_t* y,
                                        int n) {
    return spearman_body(x, y, n, PlainSums{});
}

LACUNA_POPCNT double spearman_from_rank_sets_popcnt(const std::uint64_t* x,
                                                    const std::uint64_t* y, int n) {
    return spearman_body(x, y, n, PlainSums{});
}

#if defined(__x86_64__)
LACUNA_AVX2_POPCNT double spearman_from_rank_sets_avx2(const std::uint64_t* x,
                                                       const std::uint64_t* y, int n) {
    return spearman_body(x, y, n, Avx2Sums{});
}
#else
double spearman_from_rank_sets_avx2(const std::uint64_t* x, const std::uint64_t* y, int n) {
    return spearman_from_rank_sets_portable(x, y, n);
}
#endif

namespace {

// out[j] for the untied pairs, from their product sums (exact integers in
// doubles) and shared counts.
void close_untied(const int* untied, int count, double* out) {
    for (int j = 0; j < count; ++j) {
        if (untied[j] != 0) {
            out[j] = spearman_without_ties(static_cast<std::int64_t>(out[j]), untied[j]);
        }
    }
}

}  // namespace

void spearman_from_rank_sets_many_portable(const std::uint64_t* x, const std::uint64_t* y,
                                           std::size_t stride, int count, int n, int* untied,
                                           double* out) {
    spearman_sums_many(x, y, stride, count, n, untied, out, PlainSums{});
    close_untied(untied, count, out);
}

LACUNA_POPCNT void spearman_from_rank_sets_many_popcnt(const std::uint64_t* x,
                                                       const std::uint64_t* y,
                                                       std::size_t stride, int count, int n,
                                                       int* untied, double* out) {
    spearman_sums_many(x, y, stride, count, n, untied, out, PlainSums{});
    close_untied(untied, count, out);
}

#if defined(__x86_64__)
LACUNA_AVX2_POPCNT void spearman_from_rank_sets_many_avx2(const std::uint64_t* x,
                                                          const std::uint64_t* y,
                                                          std::size_t stride, int count, int n,
                                                          int* untied, double* out) {
    spearman_sums_many(x, y, stride, count, n, untied, out, Avx2Sums{});
    close_untied(untied, count, out);
}
#else
void spearman_from_rank_sets_many_avx2(const std::uint64_t* x, const std::uint64_t* y,
                                       std::size_t stride, int count, int n, int* untied,
                                       double* out) {
    spearman_from_rank_sets_many_portable(x, y, stride, count, n, untied, out);
}
#endif

void spearman_from_rank_sets_many(const std::uint64_t* x, const std::uint64_t* y,
                                  std::size_t stride, int count, int n, int* untied,
                                  double* out) {
    if (rank_sets_avx2_available()) {
        spearman_from_rank_sets_many_avx2(x, y, stride, count, n, untied, out);
    } else if (popcnt_available()) {
        spearman_from_rank_sets_many_popcnt(x, y, stride, count, n, untied, out);
    } else {
        spearman_from_rank_sets_many_portable(x, y, stride, count, n, untied, out);
    }
}

bool popcnt_available() {
#if defined(__x86_64__)
    static const bool available = (__builtin_cpu_init(), __builtin_cpu_supports("popcnt"));
    return available;
#else
    return false;
#endif
}

bool rank_sets_avx2_available() {
    static const bool available = popcnt_available() && lane_set_available(LaneSet::avx2);
    return available;
}

double spearman_from_rank_sets(const std::uint64_t* x, const std::uint64_t* y, int n) {
    if (rank_sets_avx2_available()) return spearman_from_rank_sets_avx2(x, y, n);
    return popcnt_available() ? spearman_from_rank_sets_popcnt(x, y, n)
                              : spearman_from_rank_sets_portable(x, y, n);
}

}  // namespace lacuna
