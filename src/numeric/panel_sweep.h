// Distances from one item to many packed items, four pairs per vector.
//
// The many items are packed once (pack) into panels of four, feature-major
// (numeric/panel_kernels.h), and every query then reads them with one
// vector load per feature and four pairs.  Work that depends on one item
// only is done once per item: when both items of a pair have every
// feature, the pair's sums over the shared features are sums over all
// features, so an item's own Pearson and uncentred sums, the weight total
// and Spearman's ranks are the same in every such pair and are kept with
// the item.  Each distance has the bits of the one-pair measure, except
// that it may come out NaN where that measure gives a NaN of another sign,
// or where the pair is left to the one-pair measure (Spearman when an item
// lacks a feature and has a NaN among its values): the caller takes every
// NaN from the one-pair measure.  Spearman pairs with gaps are ranked from
// each item's order of its present values, kept with the item: restricted
// to the shared features it is the order a sort of the pair's values gives;
// with at most 64 features, from the rank sets built from that order
// (numeric/rank_sets.h); wider pairs from one pass over each order (and,
// with ties, over its runs of equal values).
//
// Not for Kendall, which compares pairs of features (ok() is false).
// A query works in a PanelProbe: the sweep's own for one caller at a time,
// or one per thread, each reading the same packed panels.
#pragma once

#include <cstdint>

#include "runtime/scratch.h"
#include "numeric/distance.h"
#include "numeric/item_view.h"
#include "numeric/lane_set.h"
#include "numeric/measure_table.h"
#include "numeric/panel_kernels.h"
#include "numeric/radix_sort_by_index.h"

namespace lacuna {

class PanelSweep;

// The scratch of one query: the probe item gathered, its ranks and own
// sums, and the lanes' sums.
// Aligned to a cache line: probes of different threads side by side in an
// array do not share one.
class alignas(64) PanelProbe {
public:
    PanelProbe() = default;
    // Room for queries of `sweep`; check ok().
    explicit PanelProbe(const PanelSweep& sweep);
    bool ok() const { return ok_; }

private:
    friend class PanelSweep;
    Scratch<double> sums_;              // six sums per packed slot
    // The probe's present features as bits, 64 per word (feature k: bit
    // k % 64 of word k / 64).
    Scratch<std::uint64_t> present_words_;
    Scratch<int> panel_list_;  // the panels of a query's pairs with gaps
    Scratch<double> x_, wx_;            // the probe's values, w*x or ranks
    Scratch<double> wxx_;               // (w*x)*x (the correlations)
    bool finite_products_ = false;      // PanelArgs::finite_products
    Scratch<int> present_;
    Scratch<int> order_;                // rank scratch (Spearman)
    RadixScratch radix_;
    // Spearman with gaps: the probe's present features by value, which of
    // them a pair shares and where, the pair's ranks.
    Scratch<int> sorted_;
    Scratch<unsigned char> here_, shared_;
    Scratch<int> position_, buffer_;
    Scratch<double> rx_, ry_;
    // Spearman with gaps, at most 64 features: the probe's rank sets
    // (numeric/rank_sets.h; speed only), and whether they hold this probe's.
    Scratch<std::uint64_t> rank_sets_;
    Scratch<int> untied_counts_;  // room for the pairs of one query
    bool rank_sets_ready_ = false;
    bool untied_ = false;  // its present values all differ (and are numbers)
    Scratch<int> run_ends_;    // per place in sorted_, where its run of ties ends
    bool runs_ready_ = false;  // run_ends_ holds this probe's
    Scratch<double> batch_;             // a batch's distances, capacity per item
    Scratch<std::uint64_t> keep_;       // a gapped batch's presence words, n per item
    bool nan_free_ = false;
    bool present_all_ = false;          // present_ is 0 .. feature_count - 1
    int present_count_ = 0;
    bool complete_ = false;
    // Own sums over the present features (Spearman: when complete).
    double a_ = 0.0, b_ = 0.0, weight_ = 0.0;
    bool ok_ = false;
};

class PanelSweep {
public:
    PanelSweep() = default;
    // For the measure `kind` with `weights` (feature_count doubles, read by
    // the weighted measures, all of them read here: call it only when there
    // are pairs to measure), with room for `capacity` (at least 1) packed
    // items.
    PanelSweep(MeasureKind kind, const double* weights, int feature_count,
               int capacity);

    // False when the measure has no panel form or memory ran out.
    bool ok() const { return ok_; }

    // Packs items 0 .. count-1 of `items` (count <= capacity); the
    // queries then compare with them.
    void pack(const ItemView& items, int count);
    // Packs item j again (j < the packed count), after its values changed.
    void repack(const ItemView& items, int j);

    // out[j] for j < count (<= the packed count): the distance between item
    // i of x and packed item j (x first), or NaN as the header says; in
    // the sweep's own probe, or in `probe`.  A caller that knows item i
    // has every feature present says so (its mask is then not read).
    void distances(const ItemView& x, int i, int count, double* out, LaneSet lanes,
                   bool known_complete = false) const {
        distances(own_probe_, x, i, count, out, lanes, known_complete);
    }
    void distances(PanelProbe& probe, const ItemView& x, int i, int count,
                   double* out, LaneSet lanes, bool known_complete = false) const;

    // For up to kBatchItems items of x at once (rows), each known to have
    // every feature present: item u's distances to packed items 0 ..
    // count-1 at batch_row(probe, u)[j], the bits distances() gives it (a
    // NaN as the header says).  Where the batch does not apply (a measure
    // other than the two mean measures, items not rows, a gap in one of
    // the packed items) false, nothing written: the caller asks item by
    // item.  *all_numbers (where not null): true when no distance written
    // is a NaN (false: some may be).
    bool distances_of_complete(PanelProbe& probe, const ItemView& x, const int* items,
                               int item_count, int count, LaneSet lanes,
                               bool* all_numbers = nullptr) const;
    // The same for up to kGappedBatchItems items of x (rows) that may lack
    // features, against packed items that have every feature: the bits
    // distances() gives each item.  False, nothing written, where the
    // batch does not apply (as above, or a packed item with a gap).
    // words (may be null): each item's presence as bits (bit k: feature k;
    // at most 64 features), read in place of its mask row.
    bool distances_of_gapped(PanelProbe& probe, const ItemView& x, const int* items,
                             int item_count, int count, LaneSet lanes,
                             const std::uint64_t* words = nullptr) const;
    double* batch_row(PanelProbe& probe, int u) const {
        return probe.batch_.get() + static_cast<std::size_t>(u) * static_cast<std::size_t>(capacity_);
    }

    // For the measures whose panels hold the items' values as they are,
    // with nothing else kept per item (the difference measures), a caller
    // may change packed values in place: panel p, feature k of lane l at
    // [4 * k + l], the presence words left as they are.
    bool values_in_place() const {
        return ok_ && (panel_sums_ == PanelSums::squared_differences ||
                       panel_sums_ == PanelSums::absolute_differences);
    }
    double* panel(int p) const {
        return values_.get() + static_cast<std::size_t>(p) * kPanelLanes *
                                   static_cast<std::size_t>(feature_count_);
    }

    // The sweep's own probe, for one caller at a time.
    PanelProbe& own_probe() const { return own_probe_; }

    int capacity() const { return capacity_; }
    int feature_count() const { return feature_count_; }
    MeasureKind kind() const { return kind_; }
    PanelSums sums() const { return panel_sums_; }
    // The batches of distances_of_complete: the mean measures, whose
    // complete pairs close by one division by the weight total.
    bool batches() const { return close_ == DifferenceClose::mean; }

private:
    void pack_one(const ItemView& items, int j);
    // Item j's presence bits into its panel's lane bits.
    void pack_lane_bits(int j, const std::uint64_t* presence);
    // Spearman: item j's ranks (from the values gathered in scratch) to
    // store in its lanes, and its order for the pairs with gaps.
    const double* pack_ranks(PanelProbe& scratch, int j, const std::uint64_t* presence,
                             bool complete);
    void pack_order(PanelProbe& scratch, int j, const std::uint64_t* presence);
    void take_probe(PanelProbe& probe, const ItemView& x, int i,
                    bool known_complete) const;
    // Item i of x into the probe: its values (0 where missing) and its
    // present features; their number.
    int gather_probe(PanelProbe& probe, const ItemView& x, int i, bool known_complete) const;
    // What the probe's panel sums read beside its values: its ranks and
    // order (Spearman), or its weighted values and products.
    void rank_probe(PanelProbe& probe) const;
    void weigh_probe(PanelProbe& probe) const;
    bool complete_pair(const PanelProbe& probe, int j) const;
    // The correlation kernels' form (PanelArgs::form) for the probe's pairs
    // with panel `panel` when they are not complete pairs.
    int pair_form(const PanelProbe& probe, int panel) const;
    // out[j] from the sums the kernels left, for first <= j < count.
    // The steps of distances(): a Spearman probe whose ranks need the pair
    // (a gap in the probe, or no feature) closed from the rank sets or pair
    // by pair (true: out written); the sums of a complete probe with finite
    // products, its products first over every panel; the sums run by run
    // otherwise (one run's kernel: sum_run); the close.
    bool spearman_pairwise(PanelProbe& probe, int count, double* out) const;
    void sum_products_first(PanelProbe& probe, PanelArgs& args, const PanelKernels& kernels,
                            double* const* sums, int panels, int count) const;
    void sum_runs(PanelProbe& probe, PanelArgs& args, const PanelKernels& kernels,
                  double* const* sums, int panels, int count) const;
    void sum_run(const PanelArgs& args, const PanelKernels& kernels, double* const* sums,
                 bool complete) const;
    void close_sums(PanelProbe& probe, const PanelKernels& kernels, double* const* sums,
                    int count, double* out) const;
    void finish(PanelProbe& probe, int first, int count, double* out) const;
    void finish_differences(const PanelProbe& probe, int first, int count, const double* sum,
                            const double* shared_weight, double* out) const;
    // Own sums of the values v (ranks for Spearman) at the `count` listed
    // features (features null: the first count), in their order.
    void own_sums(const double* v, const int* features, int count, double& a, double& b,
                  double& weight) const;
    void rank(PanelProbe& probe, const double* values, double* ranks) const;
    // The order of the n values v at the features marked present (count of
    // them) into sorted, when all are numbers; false otherwise.
    bool order_present(PanelProbe& scratch, const double* v,
                       const unsigned char* present, int* sorted) const;
    double spearman_with_gaps(PanelProbe& probe, int j) const;
    double spearman_untied(PanelProbe& probe, int j) const;
    double spearman_tied(PanelProbe& probe, int j) const;
    // shared[k] = 1 where the probe and item j both have feature k; their
    // count.
    int shared_features(PanelProbe& probe, int j) const;
    // out[j] = the number of features the probe shares with item j, for
    // first <= j < end: the shared weight when the weights are all 1.
    void count_shared(const PanelProbe& probe, int first, int end, double* out) const;
    int presence_words() const { return (feature_count_ + 63) / 64; }

    MeasureKind kind_ = MeasureKind::euclidean;
    PanelSums panel_sums_ = PanelSums::none;  // the measure's row's
    DifferenceClose close_ = DifferenceClose::none;
    bool absolute_ = false;
    const double* weights_ = nullptr;
    int feature_count_ = 0;
    int capacity_ = 0;     // padded to whole panels
    int packed_ = 0;
    double weight_total_ = 0.0;
    bool unit_weights_ = false;  // every weight is 1.0 (PanelArgs::unit_weights)
    bool ok_ = false;

    Scratch<double> values_;            // panels of values (or ranks)
    Scratch<std::uint64_t> presence_;   // panels of presence words
    Scratch<unsigned char> lane_bits_;  // the same as bits (PanelArgs::lane_bits)
    Scratch<std::uint64_t> present_words_;  // per item, as PanelProbe's
    Scratch<unsigned char> complete_;   // per item: every feature present
    Scratch<unsigned char> panel_complete_;
    // Per item, see own_sums: over all features when complete; over the
    // present ones for the correlations.
    Scratch<double> own_a_, own_b_, own_weight_;
    // Spearman: each item's present features by value (feature_count per
    // item) and how many; usable when nan_free (speed only: without them
    // pairs with gaps go to the one-pair measure).
    Scratch<int> sorted_;
    Scratch<int> sorted_count_;
    Scratch<unsigned char> nan_free_;
    bool gaps_ranked_ = false;
    // With at most 64 features, also each item's rank sets (speed only:
    // without them the sorted orders above are merged).
    Scratch<std::uint64_t> rank_sets_;
    bool rank_sets_ok_ = false;
    // Per item: its present values all differ (speed only: pairs of two
    // such items take their ranks from one pass over each order).
    Scratch<unsigned char> untied_;
    // Per item, for each place in its order, where its run of equal values
    // ends (speed only: with it, pairs with ties rank the same way).
    Scratch<int> run_ends_;
    mutable PanelProbe own_probe_;      // also the packing's scratch
};

}  // namespace lacuna
