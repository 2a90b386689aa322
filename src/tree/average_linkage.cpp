// Average linkage: a joined cluster's distance to another is the
// size-weighted mean of its two parts' distances.
#include <cmath>

#include "frame/scratch.h"
#include "tree/agglomeration.h"
#include "tree/linkage.h"

namespace lacuna {
namespace {

class AverageRule {
public:
    static constexpr bool lower_slot_first = false;

    AverageRule(double* const* distances, int* sizes)
        : distances_(distances), sizes_(sizes) {}

    void combine(int higher, int lower, int slot_count) {
        take_sizes(higher, lower);
        for (int j = 0; j < slot_count; ++j) {
            if (j == higher || j == lower) continue;
            double& kept = slot_distance(distances_, lower, j);
            kept = joined(j, slot_distance(distances_, higher, j), kept);
        }
    }
    void move_slot(int from, int to) { sizes_[to] = sizes_[from]; }
    void after_compaction(int, int) {}

    void begin_join(int higher, int lower, int, ThreadTeam&) {
        take_sizes(higher, lower);
    }
    // Where both parts are NaN the kept part's NaN is the one that comes
    // out, stated here so that no operand order the compiler picks for the
    // addition can change it.
    double joined(int, double from_higher, double kept) const {
        const double from_part = static_cast<double>(higher_size_) * from_higher;
        const double kept_part = static_cast<double>(lower_size_) * kept;
        const double sum = std::isnan(kept_part) ? kept_part : from_part + kept_part;
        return sum / static_cast<double>(joined_size_);
    }
    static bool joined_in_parallel() { return true; }

private:
    // The sizes of the join's parts; the lower slot takes the joined size.
    void take_sizes(int higher, int lower) {
        higher_size_ = sizes_[higher];
        lower_size_ = sizes_[lower];
        joined_size_ = higher_size_ + lower_size_;
        sizes_[lower] = joined_size_;
    }

    double* const* distances_;
    int* sizes_;
    // Sizes of the join in progress.
    int higher_size_ = 0;
    int lower_size_ = 0;
    int joined_size_ = 0;
};

}  // namespace

Tree average_linkage(int item_count, DistanceMatrix& distances,
                     PairSearch search, PassThreads threads) {
    Scratch<int> sizes = Scratch<int>::allocate_int(item_count);
    if (!sizes) return Tree();
    for (int i = 0; i < item_count; ++i) sizes[i] = 1;
    AverageRule rule(distances.rows(), sizes.get());
    return agglomerate(item_count, distances.rows(), rule, search, threads);
}

}  // namespace lacuna
