// Exact pruning of the nearest-centroid search of k-means and k-medians by
// the triangle inequality, in the manner of Elkan (2003, "Using the
// triangle inequality to accelerate k-means": a lower bound per item and
// centroid) and Hamerly (2010, "Making k-means even faster": one lower
// bound per item on all the centroids but its own).
//
// Under the mean-squared measure ('e') and the squared Euclidean one ('q')
// the root of the distance, and under the Euclidean ('E'), mean-absolute
// ('b') and city-block ('B') measures the distance itself, is a norm of
// the difference when both items have every feature present and no weight
// is negative (a weighted Euclidean or city-block norm, up to a constant
// factor).  The
// triangle inequality then bounds an item's norm to a centroid from below
// by an earlier norm to it less how far the centroid has moved since.  A
// centroid whose bound exceeds what the item's own distance allows can
// never be strictly closer, so the search skips it; the centroids it does
// compare are compared in the same order, so the item ends where the full
// search would put it, with the same distance, bit for bit.
//
// Invariants: every stored bound is at most the real norm (widened by the
// worst rounding of the computed distances, relative, and absolute for
// results near underflow, and every rounding of the bounds themselves
// goes the safe way), so a near tie is always decided by computing both
// distances.  Centroids with a missing feature are always compared in
// full.
//
// An item x that lacks features is bounded too, against centroids that
// have every feature: its distance to one is the measure's mean over the
// features x has, and its root (Euclidean) or the distance itself
// (city-block) is a seminorm |x - c|_x of the difference, so the triangle
// inequality holds for it as well; and with non-negative weights |v|_x <=
// s_x |v| for s_x = sqrt(W / W_x) (Euclidean) or W / W_x (city-block), W_x
// the weight of x's features.  A centroid's move m in the full norm then
// moves it at most s_x m in x's, so x keeps its bounds and limit divided by
// s_x (scaled down, rounded the safe way) and every centroid's travel
// applies to them as it is.
//
// Each centroid carries the total of its moves since the pass began
// (rounded up); a bound is stored with the total of its centroid at the
// time added, so a centroid's move changes no stored bound: the bound now
// is the stored value less the total now.  Bounds are floats rounded down,
// per item and centroid.  Without their memory, the search is simply not
// pruned.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "runtime/scratch.h"
#include "numeric/distance_finish.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/lane_set.h"
#include "partition/nearest_centroid.h"
#include "partition/partition_kernels.h"

namespace lacuna {

// The worst rounding of a computed distance of complete items against the
// real one, widened: real >= (computed (1 - relative) - absolute)(1 -
// relative) and real <= (computed (1 + relative) + 2 absolute)(1 +
// relative) + 1e-300.  A distance has at most 2F + 3 roundings
// (differences, products, the two sums, the quotient); the margins allow
// four times that, and the absolute one four times the underflow of every
// product and the quotient.
struct CentroidBoundsMargins {
    double relative;
    double absolute;
};
inline CentroidBoundsMargins centroid_bounds_margins(int feature_count, double weight_total) {
    const double features = static_cast<double>(feature_count);
    return {(8.0 * features + 32.0) * 0x1p-53,
            (16.0 * (features + 2.0) / weight_total + 4.0) * 0x1p-1074};
}

// The distances the search asks for, the measure's own values: through
// the caller's sweep of the packed centroids and its one-pair measure.
// Called once per open item or pair, so one indirect call is small beside
// the distance it gives.
class CentroidDistances {
public:
    // Item i's distances to every centroid into d (complete: the item is
    // known to have every feature).
    virtual void all(int i, double* d, bool complete) = 0;
    // For up to CentroidBounds::kSweptTogether complete items, rows[u]
    // pointed at item u's distances to every centroid; false to have them
    // swept one by one.
    virtual bool complete_group(const int* items, int count, double** rows) = 0;
    // The same for items that lack a feature, where every centroid is
    // complete; false to have them swept one by one.
    virtual bool gapped_group(const int* items, int count, double** rows) = 0;
    // Item i's distance to centroid j.
    virtual double pair(int i, int j) = 0;

protected:
    ~CentroidDistances() = default;
};

class CentroidBounds {
public:
    CentroidBounds() = default;
    // Active when the measure and the weights allow bounds and there is an
    // item with bounds (complete_items[i] nonzero: item i has every
    // feature; the caller keeps the array; an item with gaps has bounds
    // where its features' weight is in range) and room for them.
    CentroidBounds(const ItemView& items, const unsigned char* complete_items,
                   int cluster_count, MeasureKind kind, const double* weights);

    // Each item's presence as the bits of one word (features <= 64, null:
    // none), read in place of the flag rows where the kernels can.
    void take_presence_words(const std::uint64_t* words) { presence_words_ = words; }

    bool active() const { return active_; }

    // The next step starts a pass: nothing known, every item swept in full.
    // Its centroids all lie near the mean of the items, and the next step's
    // far from them, so the bounds are taken from the second step on.
    void start_pass() {
        fresh_steps_ = 2;
        limits_widened_ = false;
    }

    // Around each step's centroid update: recomputed[j] nonzero for the
    // centroids recomputed (all of them at the start of a pass).
    void before_centroids(const ItemView& centroids, const unsigned char* recomputed);
    void after_centroids(const ItemView& centroids, const unsigned char* recomputed);
    // After every item of the step was visited.
    void end_step() {
        fresh_steps_ -= fresh_steps_ > 0 ? 1 : 0;
        limits_widened_ = false;
    }
    // With stale own distances, on the calling thread between the centroids'
    // update and find_nearest: the members of the recomputed centroids
    // clusters[0 .. listed), cluster l's sizes[l] of them at members[l],
    // have their limits widened for the moves now, which find_nearest then
    // leaves (every moved centroid must be among them).
    void widen_listed(const int* clusters, int listed, const int* const* members,
                      const int* sizes);

    // For items [first, end), in clusters ids[i]: where their visits move
    // them, into nearest[i] and best[i].  d holds room for a distance per
    // centroid; `source` gives the distances the bounds leave open.  Safe on
    // threads for ranges apart.
    // With stale own distances, outside the steps that sweep in full, an
    // item that stays is not written: every step leaves nearest[i] ==
    // ids[i] (the caller keeps that for the items it passes over), and
    // refresh_stale gives best[i] where the total is to be formed.
    // movers (may be null): outside the steps that sweep in full, the items
    // whose nearest centroid is not their own are listed there in
    // ascending order (room for end - first), and *mover_count set.
    static constexpr int kSweptTogether = 8;
    // Items with gaps are swept four at a time (the gapped batch kernels').
    static constexpr int kGappedSweptTogether = 4;
    void find_nearest(const ItemView& items, const ItemView& centroids, int first,
                      int end, const int* ids, double* d, CentroidDistances& source,
                      int* nearest, double* best, int* movers = nullptr, int* mover_count = nullptr);

    // The visit moved item i to the centroid, at this distance.  The bound
    // on the others, which now take in the centroid it left, is dropped.
    void moved_to(int i, int centroid, double distance) {
        // After the first step of a pass the next one sweeps in full and
        // keeps everything afresh.
        if (fresh_steps_ == 2 || bounded_[static_cast<std::size_t>(i)] == 0) return;
        keep_own(i, centroid, distance);
        others_[static_cast<std::size_t>(i)] = 0.0f;
    }

    // The exact distance of a complete item to a complete centroid, as the
    // measure computes it.
    double complete_pair(const ItemView& items, int i, const ItemView& centroids,
                         int j) const;

    // Stale own distances (Euclidean, every item complete with values of
    // at most 1e100, mean centroids; the caller says which rule it uses):
    // the members of a moved centroid keep their distance to where it was,
    // and the bound on all other centroids is tested against that distance's
    // limit widened by how far the centroid has moved since; an item the
    // test leaves open has its distance renewed first.  The step's total
    // then cannot be read from the items' distances: the caller proves its
    // fall (total_certificate.h) or asks refresh_stale for the distances.
    // True when the items allow it and there was room.
    bool allow_stale_own(const ItemView& items);
    bool stale_own() const { return lazy_; }
    // Whether this step sweeps every item in full (its distances are exact).
    bool sweeps_in_full() const { return fresh_steps_ > 0; }
    // Item i's distance to its own centroid, as last computed (exact unless
    // the centroid moved since; always exact for an item a step moved).
    double own_distance(int i) const { return *distance_slot(static_cast<std::size_t>(i)); }
    // For every item of [first, end) that stays (nearest[i] == ids[i]): its
    // own distance in best[i], renewed first where it is stale.
    void refresh_stale(const ItemView& items, const ItemView& centroids, int first, int end,
                       const int* ids, const int* nearest, double* best,
                       CentroidDistances& source);
    // A lower bound on how much the sum of the real distances of cluster j's
    // n members fell with this step's update of its centroid (0 when it did
    // not move); -infinity when nothing is known.
    double centroid_gain(int j, int n) const;
    // Every item's distance to its centroid ids[i] (as it was before this
    // step's update, with `before`) added in item order, the measure's
    // bits; every item and centroid complete.
    double total_over_items(const ItemView& items, const ItemView& centroids, const int* ids,
                            bool before) const;
    // The worst rounding of a computed distance against the real one:
    // real >= (computed (1 - relative) - absolute)(1 - relative) and
    // real <= (computed (1 + relative) + 2 absolute)(1 + relative) + tiny.
    double relative_margin() const { return relative_; }
    double absolute_margin() const { return absolute_; }
    static constexpr double tiny_margin() { return kTiny; }

private:
    // The measure's own sums over every feature of x(f) against y(f) (no
    // mask read), so the bits are the one-pair measure's for complete pairs.
    template <class X, class Y>
    double mean_over_features(X&& x, Y&& y) const {
        if (squared_) {
            SquaredDifferences sums;
            for (int f = 0; f < feature_count_; ++f) sums.add(x(f), y(f), weights_[f]);
            return close(sums.sum, sums.weight);
        }
        AbsoluteDifferences sums;
        for (int f = 0; f < feature_count_; ++f) sums.add(x(f), y(f), weights_[f]);
        return close(sums.sum, sums.weight);
    }
    // A pair's distance from its sum over the shared features and their
    // weight, as the measure closes it.
    double close(double sum, double shared_weight) const {
        switch (close_) {
            case BoundsClose::mean:
                return shared_weight == 0.0 ? 0.0 : sum / shared_weight;
            case BoundsClose::scaled:
                return scaled_sum(sum, shared_weight, total_weight_);
            case BoundsClose::scaled_root:
                return std::sqrt(scaled_sum(sum, shared_weight, total_weight_));
        }
        return sum;
    }

    Nearest search(const ItemView& items, const ItemView& centroids, int i, int own,
                   float* bound, double* d, CentroidDistances& source);
    // Item i's distance to candidate centroid j: the nearest so far updated
    // (a strictly closer one wins), the bound to store returned.
    float measured_bound(const ItemView& items, const ItemView& centroids, int i, int j,
                         CentroidDistances& source, Nearest& n) const;
    Nearest sweep_in_full(int i, int own, float* bound, double* d, CentroidDistances& source);
    // The bounds and own distance of complete item i from its distances d
    // to every centroid.
    void keep_swept(int i, int own, float* bound, const double* d);
    // The same, and where it moves.
    Nearest settle_swept(int i, int own, float* bound, const double* d);
    // bound[j] = stored_bound(d[j], j, scale) for every centroid.
    void store_bounds(const double* d, float* bound, double scale) const;
    // The open items of a step that sweeps every item in full (blind: no
    // bound kept), complete ones kSweptTogether at a time.
    void sweep_open_in_full(const int* open, int open_count, const int* ids, bool blind,
                            double* d, CentroidDistances& source,
                            int* nearest, double* best);

    // Item i's own distance (for the items of [first, end) whose centroid
    // moved).
    void renew_own(const ItemView& items, const ItemView& centroids, int first, int end,
                   const int* ids, CentroidDistances& source);
    double pair(const ItemView& items, const ItemView& centroids, int i, int j,
                CentroidDistances& source) const;
    // Item i's (rows, with a gap) distance to complete centroid j, the
    // one-pair measure's bits: its sums over the item's features (an absent
    // one adds +0.0, which changes no such sum) over its shared weight.
    double gapped_pair(const ItemView& items, int i, const ItemView& centroids, int j) const;
    // The same for up to four items and their centroids ids[items[u]], the
    // sums side by side (the same bits).
    void gapped_pairs4(const ItemView& items, const ItemView& centroids, const int* four_items,
                       int count, const int* ids, double* out) const;
    // The same for up to eight items through the wide kernels (their
    // presence from the words, when taken).
    void gapped_pairs8(const ItemView& items, const ItemView& centroids, const int* eight_items,
                       int count, const int* ids, double* out, const BoundsKernels& wide) const;
    // complete_pair for items[0..3] and their centroids ids[items[u]], rows,
    // four sums side by side (the same bits).
    void complete_pairs4(const ItemView& items, const ItemView& centroids,
                         const int* four_items, const int* ids, double* out) const;
    // The same for eight items through the wide kernels.
    void complete_pairs8(const ItemView& items, const ItemView& centroids,
                         const int* eight_items, const int* ids, double* out,
                         const BoundsKernels& wide) const;
    // renew_listed's renewal of the first `settled` of eight items, whose
    // centroids ids[i] are complete: their own distances into distance[0 ..
    // 8), as complete_pairs8 forms them, then keep_own and the own bound,
    // formed by the wide kernels as the scalar code forms them.  False,
    // with only the distances written, when one is not finite.
    bool renew_eight(const ItemView& items, const ItemView& centroids, const int* eight_items,
                     int settled, const int* ids, double* distance,
                     const BoundsKernels& wide);
    // Items [start, stop) that the bound on all other centroids settles
    // stay, at their own distance (into nearest and best, unless those are
    // null); the others are listed in `open` (room for kOpenSpare more),
    // their number returned.
    // wide: the kernels to do it with (null: the scalar loop).
    int settle_by_others(int start, int stop, const int* ids, const BoundsKernels* wide,
                         int* nearest, double* best, int* open) const;
    static constexpr int kOpenSpare = 8;
    // find_nearest's chunks: each holds enough open items to fill the
    // renewal's groups of eight and to fetch well ahead (64 items measured
    // about a tenth slower than 512).
    static constexpr int kSearchChunk = 512;
    int list_open(const ItemView& items, int start, int end, const int* ids,
                  const BoundsKernels* wide, int* nearest, double* best, int* open) const;
    Nearest search_open(const ItemView& items, const ItemView& centroids, int i, int own,
                        double* d, CentroidDistances& source);
    // found[u] for the open items u that lack a feature (the others' left
    // as they are; with `unbounded_only` the items with bounds too): their
    // nearest centroids from full sweeps, swept kGappedSweptTogether at a
    // time where the source can; with `keep`, the bounds of those with
    // bounds kept from the sweep.
    void sweep_gapped(const int* open, int open_count, const int* ids, double* d,
                      CentroidDistances& source, Nearest* found, bool unbounded_only,
                      bool keep);
    // Up to this many clusters, the moved ones are also kept as bits.
    static constexpr int kMovedBits = 32;
    void keep_own(int i, int own, double distance);
    void keep_others(int i, int own, const float* bound);
    // Up to this many clusters the wide kernels mark the near centroids as
    // bits.
    static constexpr int kMaskedClusters = 64;
    // search with the candidates known (bits, own's not among them) and
    // the least norm of the other centroids.
    Nearest search_candidates(const ItemView& items, const ItemView& centroids, int i, int own,
                              float* bound, double* d, CentroidDistances& source,
                              std::uint64_t candidates, double least);
    // The wide kernels of the active instruction set (null: none), taken at
    // each update; wide_now() those of the set active now.
    const BoundsKernels* wide_ = nullptr;
    const std::uint64_t* presence_words_ = nullptr;
    static const BoundsKernels* wide_now();
    // scale: the item's 1 / s_x rounded down (1 for a complete item).
    float stored_bound(double distance, int centroid, double scale = 1.0) const;
    // Centroid j's part in the bound on the other centroids: its bound less
    // how far it has travelled since, rounded down.
    double other_norm(const float* bound, int j) const {
        return below(static_cast<double>(bound[j]) - travelled_[static_cast<std::size_t>(j)]);
    }
    // The lesser of least and centroid j's norm (a NaN norm is never less).
    double less_other(double least, const float* bound, int j) const {
        const double norm = other_norm(bound, j);
        return norm < least ? norm : least;
    }
    // The bound on all other centroids of an item, from the least of their
    // norms.
    void keep_least_other(std::size_t item, double least) {
        others_[item] = float_below(below(least + all_travel_));
    }
    // scale: the item's 1 / s_x rounded up (1 for a complete item).
    double limit_for(double own_distance, int own, double scale = 1.0) const;
    // Item i's 1 / s_x rounded down and up (both 1 for a complete item).
    double scale_below(std::size_t item) const { return scale_low_ ? scale_low_[item] : 1.0; }
    double scale_above(std::size_t item) const { return scale_high_ ? scale_high_[item] : 1.0; }
    double upper_norm(double distance) const;
    static double above(double v) { return v * (1.0 + 0x1p-50); }
    static double below(double v) { return v * (1.0 - 0x1p-50); }
    static float float_below(double v);
    static float float_above(double v);

    // Added to every upper bound and limit: larger than any rounding error
    // of a subnormal result, so such results never decide a comparison.
    static constexpr double kTiny = 1e-300;

    bool active_ = false;
    int fresh_steps_ = 2;      // steps left in which the items are swept in full
    // How the measure closes its sums: the weighted mean ('e', 'b'), the
    // sum scaled to every feature ('q', 'B') or that one's root ('E').
    enum class BoundsClose { mean, scaled, scaled_root };
    BoundsClose close_ = BoundsClose::mean;
    bool squared_ = true;      // sums of squared differences ('e', 'q', 'E')
    bool root_ = true;         // the distance is the square of the norm ('e', 'q')
    double relative_ = 0.0;    // worst relative rounding of a distance, widened
    double absolute_ = 0.0;    // worst absolute rounding near underflow, widened
    double total_weight_ = 0.0;
    // bounded_ and the scales of the items with gaps, taken once (in the
    // first step that keeps bounds: a pass of one step needs none) from
    // the items kept until then.
    bool any_gapped_ = false;
    std::optional<ItemView> gapped_items_;
    void take_gapped_scales();
    const double* weights_ = nullptr;
    const unsigned char* item_complete_ = nullptr;
    // bounded_[i] nonzero: item i has bounds (item_complete_ itself when
    // no item with gaps has them); the items with gaps' scales (null
    // without such items).
    const unsigned char* bounded_ = nullptr;
    Scratch<unsigned char> bounded_store_;
    Scratch<double> scale_low_, scale_high_;
    // The items with gaps' weight of their features, added in feature
    // order as the measure adds a shared weight (null with the scales).
    Scratch<double> shared_weight_;
    int cluster_count_ = 0;
    int feature_count_ = 0;
    int sweep_above_ = 0;      // more candidates than this: one sweep is cheaper

    // One record per item, a whole number of cache lines (or half of one)
    // from a line-aligned start, so that the search of an open item finds
    // together what it reads: the bounds on its norms to every centroid,
    // then the version (with stale own distances) and the distance of its
    // own centroid as last computed.
    Scratch<unsigned char> record_store_;
    unsigned char* records_ = nullptr;
    std::size_t record_bytes_ = 0;
    std::size_t version_offset_ = 0;
    std::size_t distance_offset_ = 0;
    float* bound_row(std::size_t item) {
        return reinterpret_cast<float*>(records_ + item * record_bytes_);
    }
    unsigned* version_slot(std::size_t item) {
        return reinterpret_cast<unsigned*>(records_ + item * record_bytes_ + version_offset_);
    }
    double* distance_slot(std::size_t item) {
        return reinterpret_cast<double*>(records_ + item * record_bytes_ + distance_offset_);
    }
    const unsigned* version_slot(std::size_t item) const {
        return reinterpret_cast<const unsigned*>(records_ + item * record_bytes_ + version_offset_);
    }
    const double* distance_slot(std::size_t item) const {
        return reinterpret_cast<const double*>(records_ + item * record_bytes_ + distance_offset_);
    }
    // The own distances again side by side, for the pass that settles the
    // items by one bound and writes their distances (without stale own
    // distances only).
    Scratch<double> own_distance_;
    Scratch<float> own_limit_;           // limit_for that distance, rounded up
    Scratch<double> previous_;           // recomputed centroids before the update
    Scratch<unsigned char> centroid_complete_;
    Scratch<unsigned char> moved_;       // in this step's update
    std::uint32_t moved_bits_ = 0;       // the same, for up to kMovedBits clusters
    Scratch<double> travelled_;          // each centroid's moves this pass, at most
    // The sum over the steps of the pass of the largest step of travelled_,
    // at least; and per item a bound on its norm to every centroid but its
    // own, stored with all_travel_ added as travelled_ is to the bounds.
    double all_travel_ = 0.0;
    Scratch<float> others_;
    // With stale own distances: each centroid's number of moves this call,
    // and per item that number when its own distance was computed (its
    // limit is widened at each move since); each centroid's computed
    // distance moved in this step's update and travelled_'s growth with
    // it; the norm of the largest values, which bounds the rounding of a
    // mean (see centroid_gain).
    bool lazy_ = false;
    Scratch<unsigned> version_;
    Scratch<double> move_distance_;
    Scratch<double> step_move_;
    // Widens the limits of the complete items of moved centroids for the
    // move (the own distances stay as they were).
    void widen_own_limits(int first, int end, const int* ids);
    float widened_limit(float limit, double step) const;
    bool limits_widened_ = false;  // by widen_listed, for this step
    double mean_error_norm_ = 0.0;
    bool stale(int i, int own) const {
        return *version_slot(static_cast<std::size_t>(i)) != version_[static_cast<std::size_t>(own)];
    }
    // Item i's distance to centroid j as it was before this step's update
    // (the measure's bits).
    double distance_before_update(const ItemView& items, int i, const ItemView& centroids,
                                  int j) const;
    // Renews the own distances of the complete items listed, four (AVX2:
    // eight) at a time where items and centroids are rows; fetching their
    // rows ahead unless they were (`fetched`).
    void renew_listed(const ItemView& items, const ItemView& centroids, const int* listed,
                      int count, const int* ids, CentroidDistances& source, bool fetched = false);
    // Lists the items of [start, stop) marked in `among` whose cluster
    // moved, in ascending order, without a branch per item (wide: the
    // AVX2 form, or null); returns how many.
    int list_moved_members(const unsigned char* among, int start, int stop, const int* ids,
                           const BoundsKernels* wide, int* listed) const;
    // Asks the memory for an item's row (its flags too when it has a gap):
    // it is read a few items later.
    void fetch_item(const ItemView& items, int item) const;
};

// The norm behind a computed distance to a complete centroid, at most, plus
// the centroid's travel so far, rounded down to a float.
inline float CentroidBounds::stored_bound(double distance, int centroid, double scale) const {
    const auto j = static_cast<std::size_t>(centroid);
    if (centroid_complete_[j] == 0) return 0.0f;
    if (!(distance <= DBL_MAX)) return 0.0f;  // NaN or infinite: nothing known
    const double v = (distance * (1.0 - relative_) - absolute_) * (1.0 - relative_);
    if (!(v > 0.0)) return 0.0f;
    double norm = root_ ? below(std::sqrt(v)) : v;
    if (scale != 1.0) norm = below(norm * scale);
    return float_below(below(norm + travelled_[j]));
}

// A centroid whose norm is above this is at a computed distance no smaller
// than own_distance; NaN when nothing can be proved.
inline double CentroidBounds::limit_for(double own_distance, int own, double scale) const {
    if (centroid_complete_[static_cast<std::size_t>(own)] == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double v =
        (own_distance * (1.0 + relative_) + 2.0 * absolute_) * (1.0 + relative_) + kTiny;
    const double limit = root_ ? above(std::sqrt(v)) : v;
    return scale != 1.0 ? above(limit * scale) : limit;
}

// The largest float not above v (0 for NaN, for what is not positive and
// for what is too small to round safely).
inline float CentroidBounds::float_below(double v) {
    if (!(v >= 1e-30)) return 0.0f;
    if (v >= static_cast<double>(FLT_MAX)) return FLT_MAX;
    // Rounding to nearest after a cut of two float steps lands below v.
    return static_cast<float>(v * (1.0 - 0x1p-22));
}

// The smallest float not below v, for v positive (NaN stays NaN).
inline float CentroidBounds::float_above(double v) {
    if (!(v <= 1e30)) {
        return v == v ? std::numeric_limits<float>::infinity()
                      : std::numeric_limits<float>::quiet_NaN();
    }
    if (v < 1e-30) return 1e-29f;
    return static_cast<float>(v * (1.0 + 0x1p-22));
}

inline void CentroidBounds::keep_own(int i, int own, double distance) {
    const auto item = static_cast<std::size_t>(i);
    *distance_slot(item) = distance;
    if (!lazy_) own_distance_[item] = distance;
    own_limit_[item] = float_above(limit_for(distance, own, scale_above(item)));
    if (lazy_) *version_slot(item) = version_[static_cast<std::size_t>(own)];
}

inline void CentroidBounds::keep_swept(int i, int own, float* bound, const double* d) {
    store_bounds(d, bound, scale_below(static_cast<std::size_t>(i)));
    keep_own(i, own, d[own]);
    keep_others(i, own, bound);
}

inline Nearest CentroidBounds::settle_swept(int i, int own, float* bound,
                                            const double* d) {
    keep_swept(i, own, bound, d);
    return nearest_centroid(d, own, cluster_count_);
}

inline void CentroidBounds::keep_others(int i, int own, const float* bound) {
    if (wide_ != nullptr) {
        keep_least_other(static_cast<std::size_t>(i),
                         wide_->least_other_norm(bound, travelled_.get(), cluster_count_, own));
        return;
    }
    double nearest = std::numeric_limits<double>::infinity();
    for (int j = 0; j < cluster_count_; ++j) {
        const double norm = other_norm(bound, j);
        nearest = j != own && norm < nearest ? norm : nearest;
    }
    keep_least_other(static_cast<std::size_t>(i), nearest);
}

}  // namespace lacuna

