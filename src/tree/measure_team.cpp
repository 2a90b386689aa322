/*
 * Splits the sweep of one item against many over a thread team, giving each part a distance
 * measure of its own. The constructor builds the helper measures, stopping early when memory runs
 * out. A sweep then gives part 0 to the caller's measure and part p to helper p - 1, each writing
 * its own stretch of the output. With a single part, the caller's measure does the whole sweep.
 */
#include "tree/measure_team.h"

#include <new>

#include "runtime/parallel_for.h"

namespace lacuna {

MeasureTeam::MeasureTeam(char metric, const double* weights, int feature_count,
                         int sweep_width, std::size_t helper_count,
                         std::size_t items_per_part) noexcept
    : items_per_part_(items_per_part == 0 ? 1 : items_per_part) {
    if (helper_count == 0) return;
    helpers_.reset(new (std::nothrow) std::optional<DistanceMeasure>[helper_count]);
    if (!helpers_) return;
    for (std::size_t h = 0; h < helper_count; ++h) {
        helpers_[h].emplace(metric, weights, feature_count, sweep_width);
        // A helper without the scratch it cannot do without ends the team.
        if (!helpers_[h]->ok()) break;
        // Counts only the leading usable helpers: if the third of four fails, the count stays at
        // 2.
        ++helper_count_;
    }
}

void MeasureTeam::distances_to_many(ThreadTeam& team, const DistanceMeasure& measure,
                                    const ItemView& x, int i, const ItemView& y,
                                    int count, double* out) const {
    const auto items = static_cast<std::size_t>(count);
    std::size_t parts = y.items_are_rows()
                            ? part_count(items, team.size(), items_per_part_)
                            : 1;
    // Part p reads helpers_[p - 1], so a team with more threads than there are measures must not
    // set the number of parts.
    if (parts > thread_count()) parts = thread_count();
    if (parts <= 1) {
        measure.distances_to_many(x, i, y, count, out);
        return;
    }
    // One unit per part, so that a part knows its measure.
    team.run(parts, parts, [&](std::size_t first_part, std::size_t end_part) noexcept {
        for (std::size_t p = first_part; p < end_part; ++p) {
            const DistanceMeasure& own = p == 0 ? measure : *helpers_[p - 1];
            sweep_part(own, x, i, y, count, parts, p, out);
        }
    });
}

void MeasureTeam::sweep_part(const DistanceMeasure& measure, const ItemView& x, int i,
                             const ItemView& y, int count, std::size_t parts,
                             std::size_t part, double* out) {
    const auto items = static_cast<std::size_t>(count);
    const std::size_t begin = part_begin(items, parts, part);
    const std::size_t end = part_begin(items, parts, part + 1);
    // Data, mask and output all shift by begin, so the part's item 0 is item begin of y.
    const ItemView items_of_part(static_cast<int>(end - begin), y.feature_count(),
                                 y.data() + begin, y.mask() + begin, 0);
    measure.distances_to_many(x, i, items_of_part, static_cast<int>(end - begin),
                              out + begin);
}

}  // namespace lacuna
