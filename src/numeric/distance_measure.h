// A distance measure as one object, built once per call: the measure the
// metric code names, the feature weights, and the scratch the rank
// measures reuse from pair to pair, taken up front.
//
// Distances from one item to many come from a sweep over the features that
// reads every feature of the first item once and builds the sums of all
// pairs side by side.  Each pair's sums take their terms in the order of
// the one-pair measure, so every distance has the same bits, with one
// exception: where two NaNs meet in an addition, which one survives (and so
// the sign of a NaN result) depends on the operand order the compiler chose
// in each routine.  distances_to_many() therefore recomputes every NaN of
// the sweep with the one-pair measure.
//
// A measure serves one thread at a time: the rank measures' scratch and
// the sweep's sums are reused from call to call.  Work split over threads
// builds one measure per thread.
#pragma once

#include "runtime/scratch.h"
#include "numeric/distance.h"
#include "numeric/item_view.h"
#include "numeric/measure_table.h"
#include "numeric/rank_scratch.h"

namespace lacuna {

// How distances_to_many() gets its distances.  Both give the same bits.
enum class ManyPath {
    sweep,         // the sweep where the measure has one and its room was found
    pair_by_pair,  // every distance by its own call of the one-pair measure
};

class DistanceMeasure {
public:
    // The measure of `metric` with `weights` (feature_count doubles, read by
    // the six weighted measures), for items of feature_count features, with
    // room to sweep to up to sweep_width items.  The rank measures take
    // their scratch here: check ok().
    DistanceMeasure(char metric, const double* weights, int feature_count,
                    int sweep_width = 0, ManyPath path = ManyPath::sweep);

    // False when scratch the measure cannot do without was not found (the
    // caller reports out of memory).  Scratch that only speeds it up is
    // optional: without it the plain path runs, with the same bits.
    bool ok() const { return ok_; }
    MeasureKind kind() const { return kind_; }
    const double* weights() const { return weights_; }
    ManyPath path() const { return path_; }
    // Already a squared distance ('e', 'q'): k-means++ takes it as D^2.
    bool is_squared_distance() const { return row_->squared; }
    const MeasureRow& row() const { return *row_; }

    // The same measure with scratch of its own and no sweep room, for a
    // thread beside this one (the rank measures' scratch is not shared).
    // Check ok().
    DistanceMeasure twin() const {
        return DistanceMeasure(metric_, weights_, feature_count_, 0, path_);
    }

    // Distance between item i of x and item j of y (views of one
    // orientation and of feature_count features).  Not symmetric to the
    // last bit for the correlation measures: callers keep the order stated
    // for their results.
    // Always inlined: a call costs one indirect call through the row.
    [[gnu::always_inline]] double operator()(const ItemView& x, int i,
                                             const ItemView& y, int j) const {
        const PairContext context{weights_, total_weight_, &ranks_};
        return pair_(x, i, y, j, context);
    }

    // distances[j] = (*this)(x, i, y, j) for j = 0 .. count-1, with
    // count <= sweep_width when the sweep is to be used.
    void distances_to_many(const ItemView& x, int i, const ItemView& y,
                           int count, double* distances) const;

    // The sweep as it stands, NaNs unrepaired; only when sweeps().  For
    // tests that compare it with the one-pair measure.
    bool sweeps() const { return sweep_sums_.ok() && path_ == ManyPath::sweep; }
    void sweep(const ItemView& x, int i, const ItemView& y, int count,
               double* distances) const;

private:
    char metric_;
    int feature_count_;
    const MeasureRow* row_;
    MeasureKind kind_;
    PairDistance pair_;
    const double* weights_;
    double total_weight_ = 0.0;  // W of the scaled measures, else 0
    ManyPath path_;
    bool ok_ = true;
    RankScratch ranks_;
    Scratch<unsigned char> sweep_sums_;  // sweep_width of the largest sums
};

// True for the measures that have a sweep (all but the rank measures).
inline bool has_sweep(MeasureKind kind) { return measure_row(kind).sweep != nullptr; }

}  // namespace lacuna
