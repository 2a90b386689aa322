// The clusters of a data matrix as profiles, for centroid, median and Ward
// linkage without a distance matrix: memory in proportion to N F.
//
// Each cluster carries a profile (per feature a value and the count of the
// present values behind it) and its size in items.  Joined profiles:
//   centroid and Ward: per feature the count-weighted mean of the parts'
//     present values (a feature missing in both stays missing);
//   median: per feature the midpoint of the parts' values where both are
//     present, the one present value otherwise.
// The distance between two clusters is the measure between their profiles
// (the smaller name's profile first), for Ward times
// sqrt(2 n_x n_y / (n_x + n_y)) with the clusters' sizes: with complete
// data and the Euclidean measure these are the distances the
// Lance-Williams updates give on squared distances, after the square root.
#pragma once

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/lane_set.h"
#include "numeric/panel_sweep.h"
#include "numeric/row_matrix.h"
#include "tree/measure_team.h"
#include "tree/profile_panels.h"
#include "tree/slot_names.h"

namespace lacuna {

enum class ProfileLinkage { centroid, median, ward };

class ProfileClusters {
public:
    // `measure` has room to sweep to N items (or none).  Check ok().
    ProfileClusters(const ItemView& items, const DistanceMeasure& measure,
                    ProfileLinkage linkage, const SlotNames& names,
                    const MeasureTeam& helpers, ThreadTeam& team);
    bool ok() const { return static_cast<bool>(profiles_) && sizes_.ok(); }

    double distance(int a, int b) const;
    void distances_from(int s, int first, int end, double* out) const;
    void join(int kept, int absorbed, int slot_count);
    void move(int from, int to);
    static double height(double value) { return value; }

private:
    ItemView view(int first, int count) const {
        return ItemView(count, feature_count_, profiles_.values() + first,
                        profiles_.mask() + first, 0);
    }
    double scaled(int a, int b, double value) const;
    void scale_for_ward(int s, int first, int end, double* out) const;
    void measure_nans_pair_by_pair(int s, int first, int end, double* out) const;

    int feature_count_;
    const DistanceMeasure& measure_;
    ProfileLinkage linkage_;
    const SlotNames& names_;
    const MeasureTeam& helpers_;
    ThreadTeam& team_;
    bool symmetric_;
    RowMatrix profiles_;
    Scratch<int> sizes_;
    // The profiles packed for queries of one against many, where the
    // measure has a panel form and the memory was found; in slot order for
    // the first pass over the items (each against those below it), complete
    // ones first from the first join on; repacked as they change.
    ProfilePanels panels_;
    LaneSet lanes_ = active_lane_set();
};

}  // namespace lacuna
