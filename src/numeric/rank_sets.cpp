#include "numeric/rank_sets.h"

#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "numeric/distance_finish.h"
#include "numeric/lane_set.h"

namespace lacuna {

void build_rank_sets(const int* sorted, int count, const double* key,
                     std::size_t key_stride, int n, std::uint64_t* sets) {
    std::uint64_t* const below = sets + 2;
    std::uint64_t* const equal = sets + 2 + n;
    for (int f = 0; f < n; ++f) below[f] = equal[f] = 0;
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
            equal[sorted[t]] = run;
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

// Four times the sums of the ranks' squares and products over the shared
// set, from twice each rank, 2 |below| + |equal| - 1.  Without ties in
// either item, every rank is |below| and the ranks are 0 .. m - 1, so the
// squares sum to (m - 1) m (2m - 1) / 6; the products need only the below
// sets, read for every feature: an absent feature's zero word makes its
// product 0.
template <class Count, class Products>
[[gnu::always_inline]] inline double spearman_body(const std::uint64_t* x,
                                                   const std::uint64_t* y, int n,
                                                   Count count, Products products_of) {
    const std::uint64_t shared = x[0] & y[0];
    if (shared == 0) return 0.0;
    const int m = count(shared);
    const std::uint64_t* const x_below = x + 2;
    const std::uint64_t* const y_below = y + 2;
    std::int64_t sxx = 0, syy = 0, sxy = 0;  // four times the sums
    if ((x[1] | y[1]) == 0) {
        const std::int64_t products = products_of(x_below, y_below, shared, n);
        const std::int64_t mm = m;
        sxx = syy = 2 * (mm - 1) * mm * (2 * mm - 1) / 3;
        sxy = 4 * products;
    } else {
        const std::uint64_t* const x_equal = x + 2 + n;
        const std::uint64_t* const y_equal = y + 2 + n;
        for (std::uint64_t rest = shared; rest != 0; rest &= rest - 1) {
            const int f = std::countr_zero(rest);
            const std::int64_t rx =
                2 * count(x_below[f] & shared) + count(x_equal[f] & shared) - 1;
            const std::int64_t ry =
                2 * count(y_below[f] & shared) + count(y_equal[f] & shared) - 1;
            sxx += rx * rx;
            syy += ry * ry;
            sxy += ry * rx;
        }
    }
    return spearman_from(static_cast<double>(sxx) * 0.25, static_cast<double>(syy) * 0.25,
                         static_cast<double>(sxy) * 0.25, m);
}

// Inlined into each variant, so that the count compiles to the variant's
// instructions.
struct PortableCount {
    [[gnu::always_inline]] int operator()(std::uint64_t w) const { return std::popcount(w); }
};

// Sum over all n features of |x_below & shared| |y_below & shared|.
struct PlainProducts {
    [[gnu::always_inline]] std::int64_t operator()(const std::uint64_t* x_below,
                                                   const std::uint64_t* y_below,
                                                   std::uint64_t shared, int n) const {
        std::int64_t products = 0;
        for (int f = 0; f < n; ++f) {
            products += static_cast<std::int64_t>(std::popcount(x_below[f] & shared)) *
                        std::popcount(y_below[f] & shared);
        }
        return products;
    }
};

#if defined(__x86_64__)
#define LACUNA_POPCNT __attribute__((target("popcnt")))
#define LACUNA_AVX2_POPCNT __attribute__((target("avx2,popcnt")))

// The same four features at a time: each word's bits counted by nibbles
// through a table (vpshufb) and summed per 64-bit lane (vpsadbw); the
// integer sums are exact, so the grouping changes nothing.
// (A call of its own: a function of the generic target cannot inline it.)
struct Avx2Products {
    LACUNA_AVX2_POPCNT std::int64_t operator()(
        const std::uint64_t* x_below, const std::uint64_t* y_below, std::uint64_t shared,
        int n) const {
        const __m256i mask = _mm256_set1_epi64x(static_cast<long long>(shared));
        const __m256i nibble = _mm256_set1_epi8(0x0f);
        const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,
                                               0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
        const __m256i zero = _mm256_setzero_si256();
        auto counts = [&](__m256i w) LACUNA_AVX2_POPCNT {
            const __m256i low = _mm256_and_si256(w, nibble);
            const __m256i high = _mm256_and_si256(_mm256_srli_epi16(w, 4), nibble);
            const __m256i bytes = _mm256_add_epi8(_mm256_shuffle_epi8(table, low),
                                                  _mm256_shuffle_epi8(table, high));
            return _mm256_sad_epu8(bytes, zero);
        };
        __m256i sum = zero;
        int f = 0;
        for (; f + 4 <= n; f += 4) {
            const __m256i a = _mm256_and_si256(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x_below + f)), mask);
            const __m256i b = _mm256_and_si256(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y_below + f)), mask);
            sum = _mm256_add_epi64(sum, _mm256_mul_epu32(counts(a), counts(b)));
        }
        alignas(32) std::int64_t lanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum);
        std::int64_t products = lanes[0] + lanes[1] + lanes[2] + lanes[3];
        for (; f < n; ++f) {
            products += static_cast<std::int64_t>(__builtin_popcountll(x_below[f] & shared)) *
                        __builtin_popcountll(y_below[f] & shared);
        }
        return products;
    }
};
#else
#define LACUNA_POPCNT
#endif

}  // namespace

double spearman_from_rank_sets_portable(const std::uint64_t* x, const std::uint64_t* y,
                                        int n) {
    return spearman_body(x, y, n, PortableCount{}, PlainProducts{});
}

LACUNA_POPCNT double spearman_from_rank_sets_popcnt(const std::uint64_t* x,
                                                    const std::uint64_t* y, int n) {
    return spearman_body(x, y, n, PortableCount{}, PlainProducts{});
}

#if defined(__x86_64__)
LACUNA_AVX2_POPCNT double spearman_from_rank_sets_avx2(const std::uint64_t* x,
                                                       const std::uint64_t* y, int n) {
    return spearman_body(x, y, n, PortableCount{}, Avx2Products{});
}
#else
double spearman_from_rank_sets_avx2(const std::uint64_t* x, const std::uint64_t* y, int n) {
    return spearman_from_rank_sets_portable(x, y, n);
}
#endif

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
