// A 4 x 4 block of doubles turned, for code compiled for AVX2 through
// target attributes (never FMA): used where four lanes must each hold one
// item while the items are read four features at a time.
#pragma once

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

namespace lacuna {

// Rows a0..a3 of the block become its columns (and back).
__attribute__((target("avx2"), always_inline)) inline void transpose4(__m256d& a0,
                                                                      __m256d& a1,
                                                                      __m256d& a2,
                                                                      __m256d& a3) {
    const __m256d t0 = _mm256_unpacklo_pd(a0, a1);
    const __m256d t1 = _mm256_unpackhi_pd(a0, a1);
    const __m256d t2 = _mm256_unpacklo_pd(a2, a3);
    const __m256d t3 = _mm256_unpackhi_pd(a2, a3);
    a0 = _mm256_permute2f128_pd(t0, t2, 0x20);
    a1 = _mm256_permute2f128_pd(t1, t3, 0x20);
    a2 = _mm256_permute2f128_pd(t0, t2, 0x31);
    a3 = _mm256_permute2f128_pd(t1, t3, 0x31);
}

}  // namespace lacuna

#endif
