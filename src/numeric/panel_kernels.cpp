// The panel kernels in three instruction sets: plain C++, SSE2 and AVX2
// (compiled for AVX2 through target attributes only, never FMA; chosen at
// run time).  One body (panel_kernel_body.inc) serves all three, so they
// cannot drift apart.
#include "numeric/panel_kernels.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LACUNA_PANELS_X86 1
#include <immintrin.h>
#endif

namespace lacuna {
namespace {

// The mask of each set of four lane bits: lane l all ones where bit l is set.
struct LaneMasks {
    alignas(32) std::uint64_t of[16][kPanelLanes];
};

constexpr LaneMasks lane_masks() {
    LaneMasks m{};
    for (int bits = 0; bits < 16; ++bits) {
        for (int l = 0; l < kPanelLanes; ++l) {
            m.of[bits][l] = (bits >> l & 1) != 0 ? ~std::uint64_t{0} : 0;
        }
    }
    return m;
}

constexpr LaneMasks kLaneMasks = lane_masks();

namespace plain_lanes {

struct Ops {
    struct V {
        double lane[kPanelLanes];
    };
    static constexpr int kBlock = 2;
    static constexpr int kBatchBlock = 2;

    static V zero() { return V{{0.0, 0.0, 0.0, 0.0}}; }
    static V splat(double v) { return V{{v, v, v, v}}; }
    static V load(const double* p) { return V{{p[0], p[1], p[2], p[3]}}; }
    static V mask(const std::uint64_t* p) {
        V v;
        for (int l = 0; l < kPanelLanes; ++l) v.lane[l] = std::bit_cast<double>(p[l]);
        return v;
    }
    static V lane_mask(unsigned bits) { return mask(kLaneMasks.of[bits & 15]); }
    static V add(V a, V b) {
        for (int l = 0; l < kPanelLanes; ++l) a.lane[l] += b.lane[l];
        return a;
    }
    static V sub(V a, V b) {
        for (int l = 0; l < kPanelLanes; ++l) a.lane[l] -= b.lane[l];
        return a;
    }
    static V mul(V a, V b) {
        for (int l = 0; l < kPanelLanes; ++l) a.lane[l] *= b.lane[l];
        return a;
    }
    static V div(V a, V b) {
        for (int l = 0; l < kPanelLanes; ++l) a.lane[l] /= b.lane[l];
        return a;
    }
    static V abs(V a) {
        for (int l = 0; l < kPanelLanes; ++l) a.lane[l] = std::fabs(a.lane[l]);
        return a;
    }
    static V bits(V a, V m, bool either) {
        for (int l = 0; l < kPanelLanes; ++l) {
            const auto x = std::bit_cast<std::uint64_t>(a.lane[l]);
            const auto y = std::bit_cast<std::uint64_t>(m.lane[l]);
            a.lane[l] = std::bit_cast<double>(either ? (x | y) : (x & y));
        }
        return a;
    }
    // The term where the mask is set, +0.0 where it is clear.
    static V keep(V a, V m) { return bits(a, m, false); }
    // a where the mask is set, b where it is clear, bit for bit.
    static V select(V m, V a, V b) {
        for (int l = 0; l < kPanelLanes; ++l) {
            const auto mask = std::bit_cast<std::uint64_t>(m.lane[l]);
            const auto x = std::bit_cast<std::uint64_t>(a.lane[l]);
            const auto y = std::bit_cast<std::uint64_t>(b.lane[l]);
            a.lane[l] = std::bit_cast<double>((x & mask) | (y & ~mask));
        }
        return a;
    }
    // All bits set where a == b (false for NaN).
    static V equal(V a, V b) {
        for (int l = 0; l < kPanelLanes; ++l) {
            a.lane[l] = std::bit_cast<double>(a.lane[l] == b.lane[l] ? ~std::uint64_t{0} : 0);
        }
        return a;
    }
    // All bits set where a > 0 (false for NaN).
    static V positive(V a) {
        for (int l = 0; l < kPanelLanes; ++l) {
            a.lane[l] = std::bit_cast<double>(a.lane[l] > 0.0 ? ~std::uint64_t{0} : 0);
        }
        return a;
    }
    static V sqrt(V a) {
        for (int l = 0; l < kPanelLanes; ++l) a.lane[l] = std::sqrt(a.lane[l]);
        return a;
    }
    static V either(V a, V m) { return bits(a, m, true); }
    static void store(double* p, V v) {
        for (int l = 0; l < kPanelLanes; ++l) p[l] = v.lane[l];
    }
    static void store_bits(std::uint64_t* p, V v) {
        for (int l = 0; l < kPanelLanes; ++l) p[l] = std::bit_cast<std::uint64_t>(v.lane[l]);
    }
};

#define LACUNA_LANES inline
#include "numeric/panel_kernel_body.inc"
#undef LACUNA_LANES

constexpr PanelKernels kKernels{squared, absolute, product, squared_batch,
                                absolute_batch, squared_masked,
                                absolute_masked, moments_masked,
                                uncentered_masked, divide, divide_shared, pull,
                                train_panel, squared_batch_gapped,
                                absolute_batch_gapped};
}  // namespace plain_lanes

#ifdef LACUNA_PANELS_X86

namespace sse2_lanes {

// A panel as two halves of two lanes.
struct Ops {
    struct V {
        __m128d lo, hi;
    };
    static constexpr int kBlock = 2;
    static constexpr int kBatchBlock = 2;

    static V zero() { return V{_mm_setzero_pd(), _mm_setzero_pd()}; }
    static V splat(double v) { return V{_mm_set1_pd(v), _mm_set1_pd(v)}; }
    static V load(const double* p) { return V{_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
    static V mask(const std::uint64_t* p) {
        const auto* d = reinterpret_cast<const double*>(p);
        return load(d);
    }
    static V lane_mask(unsigned bits) { return mask(kLaneMasks.of[bits & 15]); }
    static V add(V a, V b) { return V{_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
    static V sub(V a, V b) { return V{_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
    static V mul(V a, V b) { return V{_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
    static V div(V a, V b) { return V{_mm_div_pd(a.lo, b.lo), _mm_div_pd(a.hi, b.hi)}; }
    static V abs(V a) {
        const __m128d sign = _mm_set1_pd(-0.0);
        return V{_mm_andnot_pd(sign, a.lo), _mm_andnot_pd(sign, a.hi)};
    }
    static V keep(V a, V m) { return V{_mm_and_pd(a.lo, m.lo), _mm_and_pd(a.hi, m.hi)}; }
    static V select(V m, V a, V b) {
        return V{_mm_or_pd(_mm_and_pd(m.lo, a.lo), _mm_andnot_pd(m.lo, b.lo)),
                 _mm_or_pd(_mm_and_pd(m.hi, a.hi), _mm_andnot_pd(m.hi, b.hi))};
    }
    static V equal(V a, V b) { return V{_mm_cmpeq_pd(a.lo, b.lo), _mm_cmpeq_pd(a.hi, b.hi)}; }
    static V positive(V a) {
        const __m128d z = _mm_setzero_pd();
        return V{_mm_cmpgt_pd(a.lo, z), _mm_cmpgt_pd(a.hi, z)};
    }
    static V sqrt(V a) { return V{_mm_sqrt_pd(a.lo), _mm_sqrt_pd(a.hi)}; }
    static V either(V a, V m) { return V{_mm_or_pd(a.lo, m.lo), _mm_or_pd(a.hi, m.hi)}; }
    static void store(double* p, V v) {
        _mm_storeu_pd(p, v.lo);
        _mm_storeu_pd(p + 2, v.hi);
    }
    static void store_bits(std::uint64_t* p, V v) { store(reinterpret_cast<double*>(p), v); }
};

#define LACUNA_LANES inline
#include "numeric/panel_kernel_body.inc"
#undef LACUNA_LANES

constexpr PanelKernels kKernels{squared, absolute, product, squared_batch,
                                absolute_batch, squared_masked,
                                absolute_masked, moments_masked,
                                uncentered_masked, divide, divide_shared, pull,
                                train_panel, squared_batch_gapped,
                                absolute_batch_gapped};
}  // namespace sse2_lanes

namespace avx2_lanes {

#define LACUNA_AVX2 __attribute__((target("avx2"), always_inline)) inline

struct Ops {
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
};

#define LACUNA_LANES __attribute__((target("avx2")))
#include "numeric/panel_kernel_body.inc"
#undef LACUNA_LANES
#undef LACUNA_AVX2

constexpr PanelKernels kKernels{squared, absolute, product, squared_batch,
                                absolute_batch, squared_masked,
                                absolute_masked, moments_masked,
                                uncentered_masked, divide, divide_shared, pull,
                                train_panel, squared_batch_gapped,
                                absolute_batch_gapped};
}  // namespace avx2_lanes

#endif  // LACUNA_PANELS_X86

}  // namespace

const PanelKernels& panel_kernels(LaneSet set) {
#ifdef LACUNA_PANELS_X86
    if (set == LaneSet::avx2 && lane_set_available(LaneSet::avx2)) {
        return avx2_lanes::kKernels;
    }
    if (set == LaneSet::sse2) return sse2_lanes::kKernels;
#endif
    (void)set;
    return plain_lanes::kKernels;
}

}  // namespace lacuna
