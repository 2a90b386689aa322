// Sums of one item against panels of packed items, four pairs at a time.
//
// A panel holds four items feature-major: feature k of lane l at
// [4 * k + l], with a presence word beside every value (all bits set when
// present, all clear when missing; a missing value is stored as +0.0),
// and the same presence again as four bits per feature.
// Every lane's sum takes its terms in ascending feature order, exactly as
// the one-pair measure does.  A lane whose item lacks feature k adds +0.0
// in place of nothing: a sum that starts at +0.0 never becomes -0.0 under
// round-to-nearest, and +0.0 added to any other value (NaN and infinities
// included) gives back that value, so the bits are those of the skipped
// term.  The probe's own missing features are skipped outright.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numeric/lane_set.h"

namespace lacuna {

inline constexpr int kPanelLanes = 4;

// Which of a pair's correlation sums the masked kernels take.  The other
// sums are an item's own sums over its present features: the pair's
// shared features are exactly those when the other item has every one.
//   kBothGaps: every sum over the shared features;
//   kProbeComplete: the probe has every feature and its products are
//     finite: only x and x * x (masked, from the lanes' presence alone),
//     for the listed panels (PanelArgs::panel_list); x y is the complete
//     kernel's product (a missing y being +0.0), the lanes' y, y * y and
//     weight their own;
//   kLanesComplete: every lane has every feature: y, y * y and x y; the
//     probe's x, x * x and weight are its own.
inline constexpr int kBothGaps = 0;
inline constexpr int kProbeComplete = 1;
inline constexpr int kLanesComplete = 2;

struct PanelArgs {
    int feature_count;
    const double* x;        // the probe's values (its missing ones unread)
    const double* wx;       // weight times value, or the probe's ranks
    const double* weights;
    const int* present;     // the probe's present features, ascending
    int present_count;
    const double* values;   // panel p at values + 4 * feature_count * p
    const std::uint64_t* presence;  // same layout as values
    // The same presence, one byte per panel and feature (bit l: lane l
    // present), panel p's feature k at lane_bits[feature_count * p + k]:
    // a 32nd of the words' traffic for the difference measures' masks.
    const unsigned char* lane_bits;
    int first;              // panels [first, end)
    int end;
    // The correlation kernels: (w * x) * x per feature, and whether every
    // weight and every w * x of the probe's present features is finite.
    // Then a product with a lane's missing +0.0 is a zero, which adds
    // nothing to a sum that started at +0.0, and needs no mask.
    const double* wxx = nullptr;
    bool finite_products = false;
    // Every weight is 1.0: w * v is v, and the masked kernels leave the
    // shared weight (then a count of shared features) unwritten.
    bool unit_weights = false;
    // The correlation kernels' form (kBothGaps ...) for the panels of the
    // range.
    int form = kBothGaps;
    // kProbeComplete: the panels to sum, in place of first .. end.
    const int* panel_list = nullptr;
    int listed = 0;
};

// Several complete probes against the first `panels` panels, every item of
// them complete: item u's row of feature_count values at rows[u].
inline constexpr int kBatchItems = 8;
// The gapped batches take at most this many probes at once.
inline constexpr int kGappedBatchItems = 4;

struct BatchArgs {
    int feature_count;
    const double* rows[kBatchItems];
    int item_count;         // 1 .. kBatchItems
    const double* weights;
    const double* values;   // as in PanelArgs
    int panels;
    double divisor;         // each sum is divided by it
    // Every weight is 1: a term's product with its weight is the term
    // itself, bit for bit, and is left out.
    bool unit_weights;
    double* out;            // item u, lane l of panel p at out[u * stride + 4 * p + l]
    std::size_t stride;
    // The gapped batches only (probes that may lack features, every lane
    // complete): keep[u][k] all bits set where item u has feature k, clear
    // where it lacks it (its term then adds +0.0, as the masked kernels'
    // do); item u's sums divided by divisors[u] in place of divisor.
    const std::uint64_t* keep[kBatchItems];
    double divisors[kBatchItems];
};

// Each writes lane l of panel p to out[4 * p + l] (and the other outputs
// likewise) for the panels of the range.
struct PanelKernels {
    // All features present in the probe and in every lane.
    void (*squared)(const PanelArgs&, double* sum);   // sum (w*d)*d
    void (*absolute)(const PanelArgs&, double* sum);  // sum |d|*w
    void (*product)(const PanelArgs&, double* sum);   // sum wx*y
    // The same two sums of each probe of a batch, then divided: each sum's
    // bits are those its probe's own query gives.  True when every value
    // written (the padding lanes' too) is a number.
    bool (*squared_batch)(const BatchArgs&);
    bool (*absolute_batch)(const BatchArgs&);
    // The probe's present features, lanes as their presence says; the
    // shared weights are not written when PanelArgs::unit_weights.
    void (*squared_masked)(const PanelArgs&, double* sum, double* weight);
    void (*absolute_masked)(const PanelArgs&, double* sum, double* weight);
    // weight, x, y, xy, xx, yy as in WeightedMoments, those of the form
    // (the weight not written when PanelArgs::unit_weights).
    void (*moments_masked)(const PanelArgs&, double* const* sums);
    // xy, xx, yy as in UncenteredSums, those of the form (whether a
    // feature is shared is the caller's count).
    void (*uncentered_masked)(const PanelArgs&, double* const* sums);
    // Element by element, for any count:
    // out[j] = sums[j] / divisor (out may be sums itself);
    void (*divide)(const double* sums, double divisor, int count, double* out);
    // out[j] = 0 where weights[j] == 0, else sums[j] / weights[j];
    void (*divide_shared)(const double* sums, const double* weights, int count, double* out);
    // v[j] = (target[j] - v[j]) * rate + v[j].
    void (*pull)(double* v, const double* target, double rate, int count);
    // A map's training step on one panel of four cells of n features, for
    // the lanes whose word in `selected` is set (the others keep every
    // bit): each listed feature k = features[q] (q < listed; every
    // feature, target indexed by k, when features is null) becomes
    // (target[q] - v) * rate + v; then, where the lane's sum of squares Q
    // (over all n features in order) is positive, every feature is divided
    // by sqrt(Q / n).
    void (*train_panel)(double* panel, int n, const double* target,
                        const int* features, int listed, double rate,
                        const std::uint64_t* selected);
    // The batches of probes with gaps against complete lanes (keep and
    // divisors of BatchArgs): each sum's bits are those the masked kernels
    // give its probe, divided by the probe's shared weight.
    void (*squared_batch_gapped)(const BatchArgs&);
    void (*absolute_batch_gapped)(const BatchArgs&);
};

const PanelKernels& panel_kernels(LaneSet set);

}  // namespace lacuna
