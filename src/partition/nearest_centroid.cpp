#include "partition/nearest_centroid.h"

#include <cstdint>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

namespace lacuna {

namespace {

#if defined(__x86_64__) && defined(__SSE2__)
// Lane u holds item u's nearest so far and its distance; centroid j
// replaces them where it is strictly closer (an ordered comparison: false
// with a NaN on either side), as the scalar rule does.  The own centroid
// needs no exclusion: the distance so far never exceeds its own.
__attribute__((target("avx2"))) void nearest_of_four_avx2(const double* const d[4],
                                                          const int own[4], int cluster_count,
                                                          Nearest found[4]) {
    __m256d best = _mm256_setr_pd(d[0][own[0]], d[1][own[1]], d[2][own[2]], d[3][own[3]]);
    __m256i nearest = _mm256_setr_epi64x(own[0], own[1], own[2], own[3]);
    for (int j = 0; j < cluster_count; ++j) {
        const __m256d dj = _mm256_setr_pd(d[0][j], d[1][j], d[2][j], d[3][j]);
        const __m256i centroid = _mm256_set1_epi64x(j);
        const __m256d closer = _mm256_cmp_pd(best, dj, _CMP_GT_OQ);
        best = _mm256_blendv_pd(best, dj, closer);
        nearest = _mm256_castpd_si256(
            _mm256_blendv_pd(_mm256_castsi256_pd(nearest), _mm256_castsi256_pd(centroid), closer));
    }
    alignas(32) double distance[4];
    alignas(32) std::int64_t centroid[4];
    _mm256_store_pd(distance, best);
    _mm256_store_si256(reinterpret_cast<__m256i*>(centroid), nearest);
    _mm256_zeroupper();
    for (int u = 0; u < 4; ++u) found[u] = {static_cast<int>(centroid[u]), distance[u]};
}
#endif

}  // namespace

void nearest_of_four(const double* const distances[4], const int own[4], int cluster_count,
                     Nearest found[4], LaneSet lanes) {
#if defined(__x86_64__) && defined(__SSE2__)
    if (lanes == LaneSet::avx2) {
        nearest_of_four_avx2(distances, own, cluster_count, found);
        return;
    }
#else
    static_cast<void>(lanes);  // only x86 has the AVX2 lanes
#endif
    for (int u = 0; u < 4; ++u) found[u] = nearest_centroid(distances[u], own[u], cluster_count);
}

}  // namespace lacuna
