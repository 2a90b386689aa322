#include "partition/member_means.h"

#include <cstddef>
#include <type_traits>

#include "numeric/lane_set.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

namespace lacuna {

namespace {

// Where the sums of one piece of a centroid go: features [first, first +
// width) of the members' rows, sum[k] and count[k] the sum and the number
// of the present values at feature first + k from the items not known to
// be complete, `whole` the number of members known to be complete (which
// add at every feature).
struct PieceSums {
    double* sum;
    int* count;
    int whole;
};

// The piece's means and presence flags in place of its sums and counts.
void make_means(PieceSums& sums, int width) {
    for (int k = 0; k < width; ++k) {
        const int n = sums.count[k] + sums.whole;
        sums.sum[k] = n > 0 ? sums.sum[k] / n : 0.0;
        sums.count[k] = n > 0 ? 1 : 0;
    }
}

// Up to kRegisters features at a time, in registers.
constexpr int kRegisters = 8;

void sum_group_plain(const ItemView& items, const unsigned char* complete,
                     const int* member, int member_count, int first, int width,
                     PieceSums& out) {
    double sum[kRegisters] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int count[kRegisters] = {0, 0, 0, 0, 0, 0, 0, 0};
    int whole = 0;
    for (int m = 0; m < member_count; ++m) {
        const int i = member[m];
        const double* const row = items.row(i) + first;
        if (complete != nullptr && complete[i] != 0) {
            for (int k = 0; k < width; ++k) sum[k] += row[k];
            whole += 1;
            continue;
        }
        const int* const present = items.mask_row(i) + first;
        for (int k = 0; k < width; ++k) {
            if (present[k] != 0) {
                sum[k] += row[k];
                count[k] += 1;
            }
        }
    }
    for (int k = 0; k < width; ++k) {
        out.sum[k] = sum[k];
        out.count[k] = count[k];
    }
    out.whole = whole;
}

#if defined(__x86_64__) && defined(__SSE2__)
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
void sum_group_wide(const ItemView& items, const unsigned char* complete, const int* member,
                    int member_count, int first, int width, PieceSums& out) {
    by_vector_count<1, 8>(width, [&](auto vectors) {
        sum_group_avx2<decltype(vectors)::value>(items, complete, member, member_count, first,
                                                 width, out);
    });
}
constexpr int kWideRegisters = 32;

// Up to kPairedRegisters features of two clusters at a time.
constexpr int kPairedRegisters = 24;
void sum_two_groups_wide(const ItemView& items, const unsigned char* complete,
                         const int* const member[2], const int member_count[2], int first,
                         int width, PieceSums out[2]) {
    by_vector_count<1, kPairedRegisters / 4>(width, [&](auto vectors) {
        sum_two_groups_avx2<decltype(vectors)::value>(items, complete, member, member_count,
                                                      first, width, out);
    });
}
#endif

// The mean centroid of cluster j at features [first, stop) from its members
// listed in ascending order, a group of features (as many as fit in
// registers) per sweep over the members.
void mean_of_features(const KclusterProblem& p, const KclusterWorkspace& w, int j,
                      const int* member, int member_count, int first, int stop,
                      LaneSet lanes) {
    double* const centroid = w.centroids[j];
    int* const flag = w.centroid_mask[j];
#if defined(__x86_64__) && defined(__SSE2__)
    const bool wide = lanes == LaneSet::avx2;
    const int group = wide ? kWideRegisters : kRegisters;
#else
    static_cast<void>(lanes);  // only x86 has the AVX2 lanes
    const int group = kRegisters;
#endif
    for (int start = first; start < stop; start += group) {
        const int width = stop - start < group ? stop - start : group;
        // The sums and counts wait in the centroid's own cells.
        PieceSums sums{centroid + start, flag + start, 0};
#if defined(__x86_64__) && defined(__SSE2__)
        if (wide) {
            sum_group_wide(p.items, w.complete_items, member, member_count, start, width, sums);
        } else {
            sum_group_plain(p.items, w.complete_items, member, member_count, start, width,
                            sums);
        }
#else
        sum_group_plain(p.items, w.complete_items, member, member_count, start, width, sums);
#endif
        make_means(sums, width);
    }
}

#if defined(__x86_64__) && defined(__SSE2__)
// The mean centroids of clusters j[0] and j[1] at every feature, their
// sums side by side (AVX2 only).
void mean_of_two(const KclusterProblem& p, const KclusterWorkspace& w, const int j[2],
                 const int* const member[2], const int member_count[2]) {
    const int features = p.items.feature_count();
    for (int start = 0; start < features; start += kPairedRegisters) {
        const int width = features - start < kPairedRegisters ? features - start : kPairedRegisters;
        PieceSums sums[2] = {{w.centroids[j[0]] + start, w.centroid_mask[j[0]] + start, 0},
                             {w.centroids[j[1]] + start, w.centroid_mask[j[1]] + start, 0}};
        sum_two_groups_wide(p.items, w.complete_items, member, member_count, start, width, sums);
        make_means(sums[0], width);
        make_means(sums[1], width);
    }
}
#endif

}  // namespace

bool cluster_means_from_members(const KclusterProblem& p, const KclusterWorkspace& w,
                                const unsigned char* only) {
    const ItemView& items = p.items;
    w.listed_clusters = -1;
    KeptMembers& kept = w.kept_members;
    if (!kept.ok() || !items.items_are_rows()) return false;
    if (!kept.bring_up_to_date(w.trial_ids, w.cluster_sizes)) {
        kept.list_afresh(w.trial_ids, w.cluster_sizes);
    }
    // Lists that disagree with the sizes: the general routine serves.
    if (!kept.kept()) return false;
    const int k = p.cluster_count;
    int* const list = w.cluster_list;
    const int** const member_of = w.listed_members;
    int* const count_of = w.listed_sizes;
    int listed = 0;
    for (int j = 0; j < k; ++j) {
        if (only != nullptr && only[j] == 0) continue;
        list[listed] = j;
        member_of[listed] = kept.of(j);
        count_of[listed] = kept.size(j);
        ++listed;
    }
    w.listed_clusters = listed;
    if (listed == 0) return true;
    const LaneSet lanes = active_lane_set();
    const int features = items.feature_count();
    if (w.team == nullptr) {
        int l = 0;
#if defined(__x86_64__) && defined(__SSE2__)
        // Under AVX2 two clusters at a time: one stream of member rows
        // leaves the memory idle between fetches.
        for (; lanes == LaneSet::avx2 && l + 1 < listed; l += 2) {
            const int pair[2] = {list[l], list[l + 1]};
            const int* const member[2] = {member_of[l], member_of[l + 1]};
            const int member_count[2] = {count_of[l], count_of[l + 1]};
            mean_of_two(p, w, pair, member, member_count);
        }
#endif
        for (; l < listed; ++l) {
            mean_of_features(p, w, list[l], member_of[l], count_of[l], 0, features, lanes);
        }
        return true;
    }
    const bool split = static_cast<std::size_t>(listed) < w.team->size();
    const int group = split ? 8 : (features > 0 ? features : 1);
    const int groups = (features + group - 1) / group;
    const auto pieces = static_cast<std::size_t>(listed) * static_cast<std::size_t>(groups);
    w.team->run(pieces, pieces, [&](std::size_t begin, std::size_t end) noexcept {
        for (std::size_t piece = begin; piece < end; ++piece) {
            const auto l = static_cast<int>(piece / static_cast<std::size_t>(groups));
            const int first = static_cast<int>(piece % static_cast<std::size_t>(groups)) * group;
            const int stop = first + group < features ? first + group : features;
            mean_of_features(p, w, list[l], member_of[l], count_of[l], first, stop, lanes);
        }
    });
    return true;
}

}  // namespace lacuna
