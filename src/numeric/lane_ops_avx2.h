// The operations on one panel of four lanes (kPanelLanes) as one AVX2
// vector, compiled for AVX2 through target attributes only (never FMA),
// for the kernel files: every one inlines into a caller of the same
// target.  The terms of the pair sums come from pair_terms.inc, as in the
// other sets (lane_ops.h, pair_terms.h).
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <cstdint>
#include <immintrin.h>

#include "numeric/lane_ops.h"

namespace lacuna {

#define LACUNA_AVX2 __attribute__((target("avx2"), always_inline)) inline

struct Avx2Lanes {
    using V = __m256d;
    static constexpr int kBlock = 4;
    static constexpr int kBatchBlock = 4;

    LACUNA_AVX2 static V zero() { return _mm256_setzero_pd(); }
    LACUNA_AVX2 static V splat(double v) { return _mm256_set1_pd(v); }
    LACUNA_AVX2 static V load(const double* p) { return _mm256_loadu_pd(p); }
    LACUNA_AVX2 static V mask(const std::uint64_t* p) {
        return _mm256_loadu_pd(reinterpret_cast<const double*>(p));
    }
    LACUNA_AVX2 static V lane_mask(unsigned bits) {
        return _mm256_load_pd(reinterpret_cast<const double*>(kLaneMasks.of[bits & 15]));
    }
    LACUNA_AVX2 static V add(V a, V b) { return _mm256_add_pd(a, b); }
    LACUNA_AVX2 static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    LACUNA_AVX2 static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    LACUNA_AVX2 static V div(V a, V b) { return _mm256_div_pd(a, b); }
    LACUNA_AVX2 static V abs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    LACUNA_AVX2 static V keep(V a, V m) { return _mm256_and_pd(a, m); }
    LACUNA_AVX2 static V select(V m, V a, V b) { return _mm256_blendv_pd(b, a, m); }
    LACUNA_AVX2 static V equal(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    LACUNA_AVX2 static V positive(V a) {
        return _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_GT_OQ);
    }
    LACUNA_AVX2 static V sqrt(V a) { return _mm256_sqrt_pd(a); }
    LACUNA_AVX2 static V either(V a, V m) { return _mm256_or_pd(a, m); }
    LACUNA_AVX2 static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    LACUNA_AVX2 static void store_bits(std::uint64_t* p, V v) {
        _mm256_storeu_pd(reinterpret_cast<double*>(p), v);
    }

#define LACUNA_LANE_OP LACUNA_AVX2
#include "numeric/pair_terms.inc"
#undef LACUNA_LANE_OP
};

#undef LACUNA_AVX2

}  // namespace lacuna

#endif
