// The gapped cell sums in three instruction sets: plain C++, SSE2 and AVX2
// (compiled for AVX2 through target attributes only, never FMA; chosen at
// run time).  One body (gapped_cell_body.inc) over the shared lane types
// serves all three; the lanes are independent and each runs the same
// operations in the same order, so every set gives the same bits.
#include "som/gapped_cell_sums.h"

#include <cstddef>

#include "numeric/lane_ops.h"
#include "numeric/panel_kernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LACUNA_GAPPED_X86 1
#include "numeric/lane_ops_avx2.h"
#endif

namespace lacuna {
namespace {

namespace plain_lanes {
using Ops = PlainLanes;
#define LACUNA_LANES inline
#include "som/gapped_cell_body.inc"
#undef LACUNA_LANES
}  // namespace plain_lanes

#ifdef LACUNA_GAPPED_X86

namespace sse2_lanes {
using Ops = Sse2Lanes;
#define LACUNA_LANES inline
#include "som/gapped_cell_body.inc"
#undef LACUNA_LANES
}  // namespace sse2_lanes

namespace avx2_lanes {
using Ops = Avx2Lanes;
#define LACUNA_LANES __attribute__((target("avx2")))
#include "som/gapped_cell_body.inc"
#undef LACUNA_LANES
}  // namespace avx2_lanes

#endif  // LACUNA_GAPPED_X86

}  // namespace

void gapped_cell_sums(const GappedItem& item, bool squared, const double* panels,
                      int feature_count, int panel_count, double* sums, LaneSet lanes) {
#ifdef LACUNA_GAPPED_X86
    if (lanes == LaneSet::avx2 && lane_set_available(LaneSet::avx2)) {
        avx2_lanes::gapped_sums(item, squared, panels, feature_count, panel_count, sums);
        return;
    }
    if (lanes == LaneSet::sse2) {
        sse2_lanes::gapped_sums(item, squared, panels, feature_count, panel_count, sums);
        return;
    }
#endif
    plain_lanes::gapped_sums(item, squared, panels, feature_count, panel_count, sums);
}

}  // namespace lacuna
