// The AVX2 kernels of the k-means searches and centroid sums
// (partition_kernels.h), compiled in only where the target attributes and
// intrinsics are (x86-64 with GCC or Clang).
#include "partition/partition_kernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <type_traits>

#include "numeric/lane_ops_avx2.h"
#include "numeric/pair_terms.h"
#include "numeric/transpose4_avx2.h"
#include "partition/packed_positions.h"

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
// The present counts of the members with a gap wait in `count`, four
// features to a vector, until the group is finished.
template <int V>
struct GroupLanes {
    __m256d acc[V];
    int whole;
    alignas(16) int count[4 * V];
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
    for (int v = 0; v < V; ++v) {
        g.acc[v] = _mm256_setzero_pd();
        _mm_store_si128(reinterpret_cast<__m128i*>(g.count + 4 * v), _mm_setzero_si128());
    }
    g.whole = 0;
    for (int k = 0; k < width; ++k) out.count[k] = 0;
}

// Every feature present, for a complete member taken as one with gaps.
struct AllPresent {
    alignas(16) int flag[32];
};
constexpr AllPresent all_present() {
    AllPresent a{};
    for (int& f : a.flag) f = 1;
    return a;
}
constexpr AllPresent kAllPresent = all_present();

// The four int flags of each set of four presence bits: lane l all ones
// where bit l is set.
struct NibbleFlags {
    alignas(16) int of[16][4];
};
constexpr NibbleFlags nibble_flags() {
    NibbleFlags n{};
    for (int bits = 0; bits < 16; ++bits) {
        for (int l = 0; l < 4; ++l) n.of[bits][l] = (bits >> l & 1) != 0 ? -1 : 0;
    }
    return n;
}
constexpr NibbleFlags kNibbleFlags = nibble_flags();

// Whether a cluster's members mix complete ones and ones with gaps: they
// are then all summed as members with gaps (the same sums and counts, a
// complete one counted in `whole`), without a branch per member that,
// with gaps at random, follows no pattern.
inline bool mixed_members(const unsigned char* complete, const int* member, int member_count) {
    if (complete == nullptr || member_count == 0) return false;
    int whole = 0;
    for (int m = 0; m < member_count; ++m) whole += complete[member[m]] != 0 ? 1 : 0;
    return whole != 0 && whole != member_count;
}

// Member i's values at features [first, first + width) into the sums
// (mixed: as mixed_members says, the member's flags then chosen without a
// branch).
template <int V>
__attribute__((target("avx2"), always_inline)) inline void add_member(
    GroupLanes<V>& g, const ItemView& items, const unsigned char* complete, int i, int first,
    TailLanes tail, bool mixed, const std::uint64_t* words) {
    const double* const row = items.row(i) + first;
    if (!mixed && complete != nullptr && complete[i] != 0) {
#pragma GCC unroll 8
        for (int v = 0; v + 1 < V; ++v) {
            g.acc[v] = _mm256_add_pd(g.acc[v], _mm256_loadu_pd(row + 4 * v));
        }
        g.acc[V - 1] = _mm256_add_pd(g.acc[V - 1],
                                     _mm256_maskload_pd(row + 4 * (V - 1), tail.doubles));
        g.whole += 1;
        return;
    }
    // A complete member counts in `whole`, as above, and not per feature.
    const int taken_whole = mixed && complete[i] != 0 ? 1 : 0;
    const __m128i counted_here = _mm_set1_epi32(taken_whole - 1);  // all set unless whole
    g.whole += taken_whole;
    // The flags from the presence words (a complete item's are all set),
    // or read from its mask row.
    const std::uint64_t bits = words != nullptr ? words[i] >> first : 0;
    const int* const choices[2] = {items.mask_row(i) + first, kAllPresent.flag};
    const int* const present = words != nullptr ? kAllPresent.flag : choices[taken_whole];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        __m128i absent;
        if (words != nullptr) {
            absent = _mm_xor_si128(
                _mm_load_si128(reinterpret_cast<const __m128i*>(kNibbleFlags.of[(bits >> (4 * v)) & 15u])),
                _mm_set1_epi32(-1));
        } else {
            const __m128i flags =
                _mm_maskload_epi32(present + 4 * v, v + 1 < V ? _mm_set1_epi32(-1) : tail.ints);
            absent = _mm_cmpeq_epi32(flags, _mm_setzero_si128());
        }
        const __m256i wanted = _mm256_andnot_si256(
            _mm256_cvtepi32_epi64(absent), v + 1 < V ? _mm256_set1_epi64x(-1) : tail.doubles);
        g.acc[v] = _mm256_add_pd(g.acc[v], _mm256_maskload_pd(row + 4 * v, wanted));
        // A present flag is all bits set: subtracting it counts the value.
        auto* const counted = reinterpret_cast<__m128i*>(g.count + 4 * v);
        const __m128i here =
            _mm_andnot_si128(absent, v + 1 < V ? counted_here : _mm_and_si128(counted_here, tail.ints));
        _mm_store_si128(counted, _mm_sub_epi32(_mm_load_si128(counted), here));
    }
}

template <int V>
__attribute__((target("avx2"), always_inline)) inline void finish_group(GroupLanes<V>& g,
                                                                        PieceSums& out,
                                                                        int width) {
    double sums[4 * V];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) _mm256_storeu_pd(sums + 4 * v, g.acc[v]);
    for (int k = 0; k < width; ++k) out.sum[k] = sums[k];
    for (int k = 0; k < width; ++k) out.count[k] = g.count[k];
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
    const bool mixed = !out.all_complete && mixed_members(complete, member, member_count);
    for (int m = 0; m < member_count; ++m) {
        add_member(g, items, complete, member[m], first, tail, mixed, out.words);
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
    const bool mixed_a = !out[0].all_complete && mixed_members(complete, member[0], member_count[0]);
    const bool mixed_b = !out[1].all_complete && mixed_members(complete, member[1], member_count[1]);
    for (int m = 0; m < both; ++m) {
        add_member(a, items, complete, member[0][m], first, tail, mixed_a, out[0].words);
        add_member(b, items, complete, member[1][m], first, tail, mixed_b, out[1].words);
    }
    for (int m = both; m < member_count[0]; ++m) {
        add_member(a, items, complete, member[0][m], first, tail, mixed_a, out[0].words);
    }
    for (int m = both; m < member_count[1]; ++m) {
        add_member(b, items, complete, member[1][m], first, tail, mixed_b, out[1].words);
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

// The bounds' kernels (centroid_bounds.h): each the scalar code's
// operations lane by lane.

// first + p into out for each of the eight flags p set, packed from out[0]
// (eight ints are written: out has room for seven more); how many.
__attribute__((target("avx2"))) inline int store_flagged_positions(int* out, unsigned flags,
                                                                   int first) {
    const __m256i positions = _mm256_cvtepu8_epi32(
        _mm_cvtsi64_si128(static_cast<long long>(kPackedPositions.of[flags & 0xffu])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_add_epi32(positions, _mm256_set1_epi32(first)));
    return __builtin_popcount(flags & 0xffu);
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
// adds its terms one at a time in feature order, formed by the pair terms
// (numeric/pair_terms.inc) as the scalar loops form them (no FMA).
__attribute__((target("avx2"))) void pair_sums8_avx2(const double* const x[8],
                                                     const double* const c[8],
                                                     const double* weights, int count,
                                                     bool squared, double* sums) {
    using Lanes = Avx2Lanes;
    __m256d s[2] = {Lanes::zero(), Lanes::zero()};
    int f = 0;
    // The small loops are unrolled on request: at -O2 they would keep
    // by_feature in memory, 2.4 times slower.
    for (; f + 4 <= count; f += 4) {
        __m256d by_feature[2][4];
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
#pragma GCC unroll 4
            for (int u = 0; u < 4; ++u) {
                by_feature[h][u] = Lanes::difference(Lanes::load(x[4 * h + u] + f),
                                                     Lanes::load(c[4 * h + u] + f));
            }
            transpose4(by_feature[h][0], by_feature[h][1], by_feature[h][2], by_feature[h][3]);
        }
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            const __m256d w = Lanes::splat(weights[f + q]);
            s[0] = Lanes::add(s[0], Lanes::difference_term(by_feature[0][q], w, squared));
            s[1] = Lanes::add(s[1], Lanes::difference_term(by_feature[1][q], w, squared));
        }
    }
    for (; f < count; ++f) {
        const __m256d w = Lanes::splat(weights[f]);
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            const double* const* const xh = x + 4 * h;
            const double* const* const ch = c + 4 * h;
            const auto d = [&](int u) { return ScalarLanes::difference(xh[u][f], ch[u][f]); };
            const __m256d t = _mm256_set_pd(d(3), d(2), d(1), d(0));
            s[h] = Lanes::add(s[h], Lanes::difference_term(t, w, squared));
        }
    }
    Lanes::store(sums, s[0]);
    Lanes::store(sums + 4, s[1]);
    _mm256_zeroupper();
}

// pair_sums8_avx2 for items with gaps: each row's terms formed four
// features at a time and cleared where the item's feature is absent (the
// scalar loop's masking), then turned so that each lane adds its terms in
// feature order.
__attribute__((target("avx2"))) void gapped_sums8_avx2(const double* const x[8],
                                                       const int* const mask[8],
                                                       const std::uint64_t* words,
                                                       const double* const c[8],
                                                       const double* weights, int count,
                                                       bool squared, double* sums) {
    using Lanes = Avx2Lanes;
    __m256d s[2] = {Lanes::zero(), Lanes::zero()};
    int f = 0;
    for (; f + 4 <= count; f += 4) {
        const __m256d w = Lanes::load(weights + f);
        __m256d by_feature[2][4];
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
#pragma GCC unroll 4
            for (int u = 0; u < 4; ++u) {
                const int r = 4 * h + u;
                const __m256d term = Lanes::difference_term(
                    Lanes::difference(Lanes::load(x[r] + f), Lanes::load(c[r] + f)), w, squared);
                const __m128i present =
                    words != nullptr
                        ? _mm_load_si128(reinterpret_cast<const __m128i*>(
                              kNibbleFlags.of[(words[r] >> f) & 15u]))
                        : _mm_xor_si128(
                              _mm_cmpeq_epi32(
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask[r] + f)),
                                  _mm_setzero_si128()),
                              _mm_set1_epi32(-1));
                by_feature[h][u] =
                    _mm256_and_pd(_mm256_castsi256_pd(_mm256_cvtepi32_epi64(present)), term);
            }
            transpose4(by_feature[h][0], by_feature[h][1], by_feature[h][2], by_feature[h][3]);
        }
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            s[0] = Lanes::add(s[0], by_feature[0][q]);
            s[1] = Lanes::add(s[1], by_feature[1][q]);
        }
    }
    for (; f < count; ++f) {
        const double w = weights[f];
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            const auto t = [&](int u) {
                const int r = 4 * h + u;
                if (words != nullptr ? (words[r] >> f & 1u) == 0 : mask[r][f] == 0) return 0.0;
                return ScalarLanes::difference_term(ScalarLanes::difference(x[r][f], c[r][f]), w,
                                                    squared);
            };
            s[h] = Lanes::add(s[h], _mm256_set_pd(t(3), t(2), t(1), t(0)));
        }
    }
    Lanes::store(sums, s[0]);
    Lanes::store(sums + 4, s[1]);
    _mm256_zeroupper();
}

// One complete pair's sum of terms in feature order: the differences and
// terms four features at a time (the pair terms in lanes), each then added
// to the one running sum in turn, so the bits are the scalar loop's.
__attribute__((target("avx2"))) double pair_sum_avx2(const double* x, const double* c,
                                                   const double* weights, int count,
                                                   bool squared) {
    using Lanes = Avx2Lanes;
    double sum = 0.0;
    int f = 0;
    for (; f + 4 <= count; f += 4) {
        const __m256d t = Lanes::difference(Lanes::load(x + f), Lanes::load(c + f));
        const __m256d term = Lanes::difference_term(t, Lanes::load(weights + f), squared);
        const __m128d low = _mm256_castpd256_pd128(term);
        const __m128d high = _mm256_extractf128_pd(term, 1);
        sum += _mm_cvtsd_f64(low);
        sum += _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
        sum += _mm_cvtsd_f64(high);
        sum += _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
    }
    _mm256_zeroupper();
    for (; f < count; ++f) {
        sum += ScalarLanes::difference_term(ScalarLanes::difference(x[f], c[f]), weights[f],
                                            squared);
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

// The least of below(bound[j] - travelled[j]) over the centroids j but
// own, four lanes at a time (a minimum is the same whatever the order).
__attribute__((target("avx2"))) double least_other_norm_avx2(const float* bound,
                                                           const double* travelled,
                                                           int cluster_count, int own) {
    const __m256d down = _mm256_set1_pd(1.0 - 0x1p-50);
    const __m256d infinity = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    __m256d nearest = infinity;
    int j = 0;
    for (; j + 4 <= cluster_count; j += 4) {
        const __m256d norm = _mm256_mul_pd(
            _mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(bound + j)), _mm256_loadu_pd(travelled + j)),
            down);
        nearest = _mm256_min_pd(_mm256_blendv_pd(norm, infinity, own_lanes(j, own)), nearest);
    }
    double least = least_of_lanes(nearest);
    _mm256_zeroupper();
    for (; j < cluster_count; ++j) {
        const double norm = (static_cast<double>(bound[j]) - travelled[j]) * (1.0 - 0x1p-50);
        least = j != own && norm < least ? norm : least;
    }
    return least;
}

// The centroids whose bounds are not above (limit + travelled[j]) raised,
// bit j for centroid j, and in *least_far the least norm of the others
// (own's left out), four centroids at a time.
__attribute__((target("avx2"))) std::uint64_t near_centroids_avx2(
    const float* bound, const double* travelled, int cluster_count, double limit, int own,
    double* least_far) {
    const __m256d up = _mm256_set1_pd(1.0 + 0x1p-50);
    const __m256d down = _mm256_set1_pd(1.0 - 0x1p-50);
    const __m256d infinity = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    const __m256d base = _mm256_set1_pd(limit);
    __m256d nearest = infinity;
    std::uint64_t near = 0;
    int j = 0;
    for (; j + 4 <= cluster_count; j += 4) {
        const __m256d moved = _mm256_loadu_pd(travelled + j);
        const __m256d b = _mm256_cvtps_pd(_mm_loadu_ps(bound + j));
        const __m256d reach = _mm256_mul_pd(_mm256_add_pd(base, moved), up);
        // Not above: a NaN limit makes every centroid near.
        const __m256d is_near = _mm256_cmp_pd(b, reach, _CMP_NGT_UQ);
        near |= static_cast<std::uint64_t>(_mm256_movemask_pd(is_near)) << j;
        const __m256d norm = _mm256_mul_pd(_mm256_sub_pd(b, moved), down);
        nearest = _mm256_min_pd(
            _mm256_blendv_pd(norm, infinity, _mm256_or_pd(own_lanes(j, own), is_near)), nearest);
    }
    double least = least_of_lanes(nearest);
    _mm256_zeroupper();
    for (; j < cluster_count; ++j) {
        if (!(bound[j] > (limit + travelled[j]) * (1.0 + 0x1p-50))) {
            near |= std::uint64_t{1} << j;
            continue;
        }
        const double norm = (static_cast<double>(bound[j]) - travelled[j]) * (1.0 - 0x1p-50);
        least = j != own && norm < least ? norm : least;
    }
    *least_far = least;
    return near;
}

constexpr BoundsKernels kBoundsAvx2{pair_sums8_avx2,       gapped_sums8_avx2, pair_sum_avx2,
                                    stored_bounds_avx2,    renewed_limits_and_bounds_avx2,
                                    widen_limits_avx2,     settle_by_others_avx2,
                                    list_moved_members_avx2, least_other_norm_avx2,
                                    near_centroids_avx2};

constexpr PartitionKernels kAvx2{pass_staying_avx2, nearest_of_four_avx2, sum_members_avx2,
                                 kWideRegisters, sum_two_members_avx2, kPairedRegisters,
                                 &kBoundsAvx2};

}  // namespace

extern const PartitionKernels* const kPartitionKernelsAvx2 = &kAvx2;

}  // namespace lacuna

#else

namespace lacuna {

extern const PartitionKernels* const kPartitionKernelsAvx2 = nullptr;

}  // namespace lacuna

#endif
