/*
 * Steps over a run of items whose found centroid is already their own, gathering the run's terms
 * into an order-free estimate on the way. The entry point picks a loop of eight items at a time
 * when the AVX2 lane set is active; that loop leaves its last short or mixed block to the scalar
 * one, which finds the exact stopping item. Both paths return the same index, but they group the
 * additions differently, so the sums may round differently.
 */
#include "partition/staying_items.h"

#include "numeric/lane_set.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

namespace lacuna {

namespace {

int pass_staying_plain(const int* ids, const int* nearest, const double* terms, int i,
                       int count, TotalEstimate& sums) {
    if (terms == nullptr) {
        while (i < count && ids[i] == nearest[i]) ++i;
        return i;
    }
    for (; i < count && ids[i] == nearest[i]; ++i) sums.add(terms[i]);
    return i;
}

#if defined(__x86_64__) && defined(__SSE2__)
// Eight items a block while the whole block stays; the rest one by one.
__attribute__((target("avx2"))) int pass_staying_avx2(const int* ids, const int* nearest,
                                                      const double* terms, int i, int count,
                                                      TotalEstimate& sums) {
    // Only the sign bit is set, so andnot with it turns t into |t| for the magnitudes.
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d sum[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    __m256d size[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    for (; i + 8 <= count; i += 8) {
        const __m256i own = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ids + i));
        const __m256i found =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(nearest + i));
        // Equal lanes are all ones, so -1 means all eight stay. A block with a mover is left
        // before its terms are added, and the scalar loop takes its leading items, so none is
        // counted twice.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(own, found)) != -1) break;
        if (terms == nullptr) continue;
        for (int b = 0; b < 2; ++b) {
            const __m256d t = _mm256_loadu_pd(terms + i + 4 * b);
            sum[b] = _mm256_add_pd(sum[b], t);
            size[b] = _mm256_add_pd(size[b], _mm256_andnot_pd(sign, t));
        }
    }
    double s[4], m[4];
    _mm256_storeu_pd(s, _mm256_add_pd(sum[0], sum[1]));
    _mm256_storeu_pd(m, _mm256_add_pd(size[0], size[1]));
    sums.sum += (s[0] + s[1]) + (s[2] + s[3]);
    sums.magnitude += (m[0] + m[1]) + (m[2] + m[3]);
    return pass_staying_plain(ids, nearest, terms, i, count, sums);
}
#endif

}  // namespace

int pass_staying(const int* ids, const int* nearest, const double* terms, int start,
                 int count, TotalEstimate& sums) {
#if defined(__x86_64__) && defined(__SSE2__)
    if (active_lane_set() == LaneSet::avx2) {
        return pass_staying_avx2(ids, nearest, terms, start, count, sums);
    }
#endif
    return pass_staying_plain(ids, nearest, terms, start, count, sums);
}

}  // namespace lacuna
