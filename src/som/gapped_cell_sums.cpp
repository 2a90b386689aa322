// One body over a four-lane type: plain lanes one by one; SSE2 and AVX2
// as the compiler's vector type (two halves in SSE2, compiled for AVX2
// through a target attribute only, never FMA).  The lanes are independent
// and each runs the same operations in the same order, so every variant
// gives the same bits.
#include "som/gapped_cell_sums.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numeric/panel_kernels.h"

namespace lacuna {
namespace {

// The lane operations write through references and never take or return
// a vector by value: a copy left out of line (as in an unoptimised build)
// then cannot meet a caller of another target with another convention.
struct PlainLanes {
    static constexpr int kBlock = 2;
    struct V {
        double lane[kPanelLanes];
    };
    static void zero(V& v) {
        for (int l = 0; l < kPanelLanes; ++l) v.lane[l] = 0.0;
    }
    static void splat(V& v, double x) {
        for (int l = 0; l < kPanelLanes; ++l) v.lane[l] = x;
    }
    static void load(V& v, const double* p) {
        for (int l = 0; l < kPanelLanes; ++l) v.lane[l] = p[l];
    }
    static void store(double* p, const V& v) {
        for (int l = 0; l < kPanelLanes; ++l) p[l] = v.lane[l];
    }
    // s += (w * d) * d, d = x - y.
    static void add_squared(V& s, const V& x, const V& y, const V& w) {
        for (int l = 0; l < kPanelLanes; ++l) {
            const double d = x.lane[l] - y.lane[l];
            s.lane[l] += (w.lane[l] * d) * d;
        }
    }
    // s += |d| * w.
    static void add_absolute(V& s, const V& x, const V& y, const V& w) {
        for (int l = 0; l < kPanelLanes; ++l) {
            s.lane[l] += std::fabs(x.lane[l] - y.lane[l]) * w.lane[l];
        }
    }
};

struct VectorLanes {
    static constexpr int kBlock = 4;
    typedef double V __attribute__((vector_size(32)));
    typedef std::uint64_t Bits __attribute__((vector_size(32)));
    [[gnu::always_inline]] static void zero(V& v) { v = V{0.0, 0.0, 0.0, 0.0}; }
    [[gnu::always_inline]] static void splat(V& v, double x) { v = V{x, x, x, x}; }
    [[gnu::always_inline]] static void load(V& v, const double* p) {
        std::memcpy(&v, p, sizeof v);
    }
    [[gnu::always_inline]] static void store(double* p, const V& v) {
        std::memcpy(p, &v, sizeof v);
    }
    [[gnu::always_inline]] static void add_squared(V& s, const V& x, const V& y, const V& w) {
        const V d = x - y;
        s += (w * d) * d;
    }
    [[gnu::always_inline]] static void add_absolute(V& s, const V& x, const V& y, const V& w) {
        const Bits magnitude = ~(Bits{} + (std::uint64_t{1} << 63));
        const V d = x - y;
        s += reinterpret_cast<V>(reinterpret_cast<Bits>(d) & magnitude) * w;
    }
};

// B panels side by side: B independent chains of additions.
template <class Ops, bool Squared, int B>
[[gnu::always_inline]] inline void block(const GappedItem& item, const double* first,
                                         std::size_t stride, double* sums) {
    using V = typename Ops::V;
    V s[B];
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b) Ops::zero(s[b]);
    for (int q = 0; q < item.count; ++q) {
        V x, w;
        Ops::splat(x, item.values[q]);
        Ops::splat(w, item.weights[q]);
        const double* y = first + static_cast<std::size_t>(kPanelLanes) *
                                      static_cast<std::size_t>(item.features[q]);
#pragma GCC unroll 8
        for (int b = 0; b < B; ++b) {
            V c;
            Ops::load(c, y + stride * static_cast<std::size_t>(b));
            if constexpr (Squared) {
                Ops::add_squared(s[b], x, c, w);
            } else {
                Ops::add_absolute(s[b], x, c, w);
            }
        }
    }
#pragma GCC unroll 8
    for (int b = 0; b < B; ++b) Ops::store(sums + kPanelLanes * b, s[b]);
}

template <class Ops, bool Squared>
[[gnu::always_inline]] inline void all_panels(const GappedItem& item, const double* panels,
                                              int feature_count, int panel_count,
                                              double* sums) {
    const std::size_t stride = static_cast<std::size_t>(kPanelLanes) *
                               static_cast<std::size_t>(feature_count);
    int p = 0;
    for (; p + Ops::kBlock <= panel_count; p += Ops::kBlock) {
        block<Ops, Squared, Ops::kBlock>(item, panels + stride * static_cast<std::size_t>(p), stride,
                               sums + kPanelLanes * p);
    }
    for (; p < panel_count; ++p) {
        block<Ops, Squared, 1>(item, panels + stride * static_cast<std::size_t>(p), stride,
                               sums + kPanelLanes * p);
    }
}

template <class Ops>
[[gnu::always_inline]] inline void sums_with(const GappedItem& item, bool squared,
                                             const double* panels, int feature_count,
                                             int panel_count, double* sums) {
    if (squared) {
        all_panels<Ops, true>(item, panels, feature_count, panel_count, sums);
    } else {
        all_panels<Ops, false>(item, panels, feature_count, panel_count, sums);
    }
}

void plain_sums(const GappedItem& item, bool squared, const double* panels,
                int feature_count, int panel_count, double* sums) {
    sums_with<PlainLanes>(item, squared, panels, feature_count, panel_count, sums);
}

void vector_sums(const GappedItem& item, bool squared, const double* panels,
                 int feature_count, int panel_count, double* sums) {
    sums_with<VectorLanes>(item, squared, panels, feature_count, panel_count, sums);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LACUNA_GAPPED_AVX2 1
__attribute__((target("avx2"))) void avx2_sums(const GappedItem& item, bool squared,
                                                const double* panels, int feature_count,
                                                int panel_count, double* sums) {
    sums_with<VectorLanes>(item, squared, panels, feature_count, panel_count, sums);
}
#endif

}  // namespace

void gapped_cell_sums(const GappedItem& item, bool squared, const double* panels,
                      int feature_count, int panel_count, double* sums, LaneSet lanes) {
#ifdef LACUNA_GAPPED_AVX2
    if (lanes == LaneSet::avx2 && lane_set_available(LaneSet::avx2)) {
        avx2_sums(item, squared, panels, feature_count, panel_count, sums);
        return;
    }
#endif
    if (lanes == LaneSet::plain) {
        plain_sums(item, squared, panels, feature_count, panel_count, sums);
    } else {
        vector_sums(item, squared, panels, feature_count, panel_count, sums);
    }
}

}  // namespace lacuna
