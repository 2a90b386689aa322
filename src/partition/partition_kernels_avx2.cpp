// The AVX2 kernels of the k-means searches and centroid sums
// (partition_kernels.h), compiled in only where the target attributes and
// intrinsics are (x86-64 with GCC or Clang).
#include "partition/partition_kernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <cstdint>
#include <immintrin.h>
#include <type_traits>

namespace lacuna {

namespace {

// Eight items a block while the whole block stays; the rest one by one.
__attribute__((target("avx2"))) int pass_staying_avx2(const int* ids, const int* nearest,
                                                      const double* terms, int i, int count,
                                                      TotalEstimate& sums) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d sum[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    __m256d size[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    for (; i + 8 <= count; i += 8) {
        const __m256i own = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ids + i));
        const __m256i found =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(nearest + i));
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

// V vectors of four sums in registers, for up to 4V features (more than
// 4(V - 1)).  An absent value is loaded as +0: a sum that starts at +0 is
// never -0, so adding +0 leaves it as it is, as skipping the value does.
// Each lane adds its feature's values one at a time in member order.
template <int V>
struct GroupLanes {
    __m256d acc[V];
    int whole;
};

// The lanes of the last vector that hold features (1 .. 4 of them).
struct TailLanes {
    __m256i doubles;
    __m128i ints;
};

__attribute__((target("avx2"))) inline TailLanes tail_lanes_for(int width, int vectors) {
    const int tail = width - 4 * (vectors - 1);
    return {_mm256_cmpgt_epi64(_mm256_set1_epi64x(tail), _mm256_setr_epi64x(0, 1, 2, 3)),
            _mm_cmpgt_epi32(_mm_set1_epi32(tail), _mm_setr_epi32(0, 1, 2, 3))};
}

template <int V>
__attribute__((target("avx2"), always_inline)) inline void start_group(GroupLanes<V>& g,
                                                                       PieceSums& out,
                                                                       int width) {
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) g.acc[v] = _mm256_setzero_pd();
    g.whole = 0;
    for (int k = 0; k < width; ++k) out.count[k] = 0;
}

// Member i's values at features [first, first + width) into the sums.
template <int V>
__attribute__((target("avx2"), always_inline)) inline void add_member(
    GroupLanes<V>& g, PieceSums& out, const ItemView& items, const unsigned char* complete,
    int i, int first, int width, TailLanes tail) {
    const double* const row = items.row(i) + first;
    if (complete != nullptr && complete[i] != 0) {
#pragma GCC unroll 8
        for (int v = 0; v + 1 < V; ++v) {
            g.acc[v] = _mm256_add_pd(g.acc[v], _mm256_loadu_pd(row + 4 * v));
        }
        g.acc[V - 1] = _mm256_add_pd(g.acc[V - 1],
                                     _mm256_maskload_pd(row + 4 * (V - 1), tail.doubles));
        g.whole += 1;
        return;
    }
    const int* const present = items.mask_row(i) + first;
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        const __m128i flags =
            _mm_maskload_epi32(present + 4 * v, v + 1 < V ? _mm_set1_epi32(-1) : tail.ints);
        const __m128i absent = _mm_cmpeq_epi32(flags, _mm_setzero_si128());
        const __m256i wanted = _mm256_andnot_si256(
            _mm256_cvtepi32_epi64(absent), v + 1 < V ? _mm256_set1_epi64x(-1) : tail.doubles);
        g.acc[v] = _mm256_add_pd(g.acc[v], _mm256_maskload_pd(row + 4 * v, wanted));
    }
    for (int k = 0; k < width; ++k) out.count[k] += present[k] != 0 ? 1 : 0;
}

template <int V>
__attribute__((target("avx2"), always_inline)) inline void finish_group(GroupLanes<V>& g,
                                                                        PieceSums& out,
                                                                        int width) {
    double sums[4 * V];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) _mm256_storeu_pd(sums + 4 * v, g.acc[v]);
    for (int k = 0; k < width; ++k) out.sum[k] = sums[k];
    out.whole = g.whole;
}

template <int V>
__attribute__((target("avx2"))) void sum_group_avx2(const ItemView& items,
                                                    const unsigned char* complete,
                                                    const int* member, int member_count,
                                                    int first, int width, PieceSums& out) {
    const TailLanes tail = tail_lanes_for(width, V);
    GroupLanes<V> g;
    start_group(g, out, width);
    for (int m = 0; m < member_count; ++m) {
        add_member(g, out, items, complete, member[m], first, width, tail);
    }
    finish_group(g, out, width);
    _mm256_zeroupper();
}

// Two clusters' sums at once, their members taken in turn: each cluster's
// sums still add its own members in order, and the two streams of rows
// are fetched side by side.
template <int V>
__attribute__((target("avx2"))) void sum_two_groups_avx2(const ItemView& items,
                                                         const unsigned char* complete,
                                                         const int* const member[2],
                                                         const int member_count[2], int first,
                                                         int width, PieceSums out[2]) {
    const TailLanes tail = tail_lanes_for(width, V);
    GroupLanes<V> a, b;
    start_group(a, out[0], width);
    start_group(b, out[1], width);
    const int both = member_count[0] < member_count[1] ? member_count[0] : member_count[1];
    for (int m = 0; m < both; ++m) {
        add_member(a, out[0], items, complete, member[0][m], first, width, tail);
        add_member(b, out[1], items, complete, member[1][m], first, width, tail);
    }
    for (int m = both; m < member_count[0]; ++m) {
        add_member(a, out[0], items, complete, member[0][m], first, width, tail);
    }
    for (int m = both; m < member_count[1]; ++m) {
        add_member(b, out[1], items, complete, member[1][m], first, width, tail);
    }
    finish_group(a, out[0], width);
    finish_group(b, out[1], width);
    _mm256_zeroupper();
}

// Calls body(std::integral_constant<int, V>{}) for V = the number of
// vectors of four that hold `width` features, at most Most (the
// instantiations the sums are built for).
template <int V, int Most, class Body>
void by_vector_count(int width, Body&& body) {
    if constexpr (V < Most) {
        if (width <= 4 * V) return body(std::integral_constant<int, V>{});
        return by_vector_count<V + 1, Most>(width, body);
    } else {
        return body(std::integral_constant<int, Most>{});
    }
}

// Up to 32 features at a time.
void sum_members_avx2(const ItemView& items, const unsigned char* complete, const int* member,
                    int member_count, int first, int width, PieceSums& out) {
    by_vector_count<1, 8>(width, [&](auto vectors) {
        sum_group_avx2<decltype(vectors)::value>(items, complete, member, member_count, first,
                                                 width, out);
    });
}
constexpr int kWideRegisters = 32;

// Up to kPairedRegisters features of two clusters at a time.
constexpr int kPairedRegisters = 24;
void sum_two_members_avx2(const ItemView& items, const unsigned char* complete,
                         const int* const member[2], const int member_count[2], int first,
                         int width, PieceSums out[2]) {
    by_vector_count<1, kPairedRegisters / 4>(width, [&](auto vectors) {
        sum_two_groups_avx2<decltype(vectors)::value>(items, complete, member, member_count,
                                                      first, width, out);
    });
}

constexpr PartitionKernels kAvx2{pass_staying_avx2, nearest_of_four_avx2, sum_members_avx2,
                                 kWideRegisters, sum_two_members_avx2, kPairedRegisters};

}  // namespace

const PartitionKernels* partition_kernels_avx2() { return &kAvx2; }

}  // namespace lacuna

#else

namespace lacuna {

const PartitionKernels* partition_kernels_avx2() { return nullptr; }

}  // namespace lacuna

#endif
