// Distances from one item to many, split over a team of threads.
//
// A measure's sweep works in scratch of its own, so each thread sweeps its
// part with a measure of its own: the caller's measure for the first part,
// helper measures (same metric and weights) for the others.  Every
// distance is still the one the measure gives for its pair, so the
// results have the same bits however the items are split.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "runtime/parallel_for.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"

namespace lacuna {

class MeasureTeam {
public:
    // No helpers: everything on the caller's thread.
    MeasureTeam() = default;

    // Up to helper_count helper measures of `metric`, each with room to
    // sweep to sweep_width items; fewer when memory ran out.  A split
    // gives every part at least items_per_part items (a distance costs
    // little next to handing a part over).
    MeasureTeam(char metric, const double* weights, int feature_count,
                int sweep_width, std::size_t helper_count,
                std::size_t items_per_part = 512) noexcept;

    std::size_t helper_count() const { return helper_count_; }
    // Threads a split may use: the caller's and one per helper.
    std::size_t thread_count() const { return helper_count_ + 1; }
    // The fewest items a part of a split takes.
    std::size_t items_per_part() const { return items_per_part_; }
    // Whether `count` items are enough for more than one part.
    bool splits(int count) const {
        return helper_count_ > 0 &&
               static_cast<std::size_t>(count) >= 2 * items_per_part_;
    }

    // out[j] = measure(x, i, y, j) for j = 0 .. count-1, as
    // measure.distances_to_many() gives them, the items of y (rows of
    // their matrix) split over up to team.size() parts.  Items as columns
    // are not split.
    void distances_to_many(ThreadTeam& team, const DistanceMeasure& measure,
                           const ItemView& x, int i, const ItemView& y,
                           int count, double* out) const;

    // The same distances swept by the helpers' measures alone, in
    // helper_count() parts, while one thread of the team runs work() (the
    // caller's own next step, independent of them).  Where the sweep would
    // not be split, or fewer than two helpers could take it, work() runs
    // first and then distances_to_many().
    template <class Work>
    void distances_beside(ThreadTeam& team, const DistanceMeasure& measure,
                          const ItemView& x, int i, const ItemView& y, int count,
                          double* out, Work& work) const {
        const std::size_t parts = helper_count_;
        if (!y.items_are_rows() || !splits(count) || parts < 2 || team.size() <= parts) {
            work();
            distances_to_many(team, measure, x, i, y, count, out);
            return;
        }
        // Unit 0 is the work, unit u the sweep's part u - 1.
        team.run(parts + 1, parts + 1, [&](std::size_t first, std::size_t end) noexcept {
            for (std::size_t u = first; u < end; ++u) {
                if (u == 0) {
                    work();
                } else {
                    sweep_part(*helpers_[u - 1], x, i, y, count, parts, u - 1, out);
                }
            }
        });
    }

private:
    // Part `part` of `parts` of out[0 .. count-1], y's items as rows.
    static void sweep_part(const DistanceMeasure& measure, const ItemView& x, int i,
                           const ItemView& y, int count, std::size_t parts,
                           std::size_t part, double* out);

    std::unique_ptr<std::optional<DistanceMeasure>[]> helpers_;
    std::size_t helper_count_ = 0;
    std::size_t items_per_part_ = 512;
};

}  // namespace lacuna
