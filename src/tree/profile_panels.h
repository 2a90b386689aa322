// Cluster profiles packed for queries of one profile against all, the
// complete profiles first (centroid linkage on its matrix, the profile
// linkages from data).
//
// The panels run their complete kernels where the probe and all four
// profiles of a panel have every feature (numeric/panel_sweep.h); in slot
// order, with holes in the data, hardly any panel is whole, but joined
// profiles fill their gaps from their parts.  So the packing keeps its own
// order: positions 0 .. complete_count-1 hold the complete profiles,
// the rest the others, and a query's distances are gathered back into
// slot order.  Each distance has the bits of the slot-ordered query (the
// panels give every pair the one-pair measure's bits, whichever kernel
// serves it); only the kernels that serve the pairs change.
#pragma once

#include "runtime/scratch.h"
#include "numeric/item_view.h"
#include "numeric/lane_set.h"
#include "numeric/measure_table.h"
#include "numeric/panel_sweep.h"
#include "numeric/row_matrix.h"

namespace lacuna {

class ProfilePanels {
public:
    ProfilePanels() = default;
    // For the profiles' rows (feature_count values and counts, a count
    // nonzero where present) as slots 0 .. row_count-1, every one packed:
    // complete ones first, or in slot order until complete_first() (for
    // queries of a slot against the slots below it); false from ok() when
    // the measure has no panel form or memory ran out.
    ProfilePanels(MeasureKind kind, const double* weights, int feature_count,
                  const RowMatrix& profiles, bool complete_first = true);
    bool ok() const { return panels_.ok() && position_.ok(); }

    // Packed in slot order: out[j] for j < end, as distances() gives them.
    bool in_slot_order() const { return !ordered_; }
    int count() const { return count_; }  // slots packed
    void distances_below(int s, int end, double* out, LaneSet lanes) const;
    // Every packed slot packed again, complete ones first.
    void put_complete_first();

    // Slot s left (its cluster was absorbed); the slots still packed keep
    // their positions dense.
    void remove(int s);
    // Slot s's profile changed: packed again, between the two parts when
    // its completeness changed.
    void changed(int s);
    // The profile of slot `from` now sits in slot `to` (the rows were
    // swapped; `to` was removed before).
    void moved(int from, int to);

    // out[j] for every packed slot j: the distance from slot s (first) to
    // slot j, or NaN as PanelSweep::distances says.  out has room for the
    // slot numbers.
    void distances(int s, double* out, LaneSet lanes) const;

private:
    bool complete(int s) const;
    // Position p takes slot s; place() also packs its profile there.
    void take(int s, int p);
    void place(int s, int p);
    ItemView by_position() const {
        return ItemView(count_, feature_count_, values_.get(), mask_.get(), 0);
    }

    const RowMatrix* profiles_ = nullptr;
    int feature_count_ = 0;
    PanelSweep panels_;
    Scratch<int> position_;         // per slot
    Scratch<int> slot_;             // per position
    Scratch<const double*> values_; // profile rows by position
    Scratch<const int*> mask_;
    Scratch<double> packed_out_;    // a query's distances by position
    int count_ = 0;
    int complete_count_ = 0;
    bool ordered_ = false;  // complete ones first (else slot order)
};

}  // namespace lacuna
