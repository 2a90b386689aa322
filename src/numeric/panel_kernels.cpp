// The panel kernels in three instruction sets: plain C++, SSE2 and AVX2
// (compiled for AVX2 through target attributes only, never FMA; chosen at
// run time).  One body (panel_kernel_body.inc) serves all three, so they
// cannot drift apart.
#include "numeric/panel_kernels.h"

#include <cstddef>
#include <cstdint>

#include "numeric/lane_ops.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Defined only where the compiler takes per-function target attributes on x86-64. Elsewhere the
// two vector namespaces are left out and panel_kernels returns the plain set.
#define LACUNA_PANELS_X86 1
#include "numeric/lane_ops_avx2.h"
#endif

namespace lacuna {
namespace {

namespace plain_lanes {

using Ops = PlainLanes;

#define LACUNA_LANES inline
#include "numeric/panel_kernel_body.inc"
#undef LACUNA_LANES

// The initializers are matched by position, so they must follow the order of the members of
// PanelKernels. Swapping two of the same signature, such as squared and absolute, would still
// compile and give wrong sums.
constexpr PanelKernels kKernels{squared, absolute, product, squared_batch,
                                absolute_batch, squared_masked,
                                absolute_masked, moments_masked,
                                uncentered_masked, divide, divide_shared, pull,
                                train_panel, squared_batch_gapped,
                                absolute_batch_gapped};
}  // namespace plain_lanes

#ifdef LACUNA_PANELS_X86

namespace sse2_lanes {

using Ops = Sse2Lanes;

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

using Ops = Avx2Lanes;

// The attribute lets the always-inline operations of Avx2Lanes, which carry the same target,
// inline into these functions while the rest of the program keeps its baseline.
#define LACUNA_LANES __attribute__((target("avx2")))
#include "numeric/panel_kernel_body.inc"
#undef LACUNA_LANES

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
    // AVX2 code must not run on a processor without it, so the choice is checked again here. An
    // AVX2 request that fails the check gets the plain set, not SSE2.
    if (set == LaneSet::avx2 && lane_set_available(LaneSet::avx2)) {
        return avx2_lanes::kKernels;
    }
    // SSE2 belongs to x86-64, so it needs no probe.
    if (set == LaneSet::sse2) return sse2_lanes::kKernels;
#endif
    (void)set;
    return plain_lanes::kKernels;
}

}  // namespace lacuna
