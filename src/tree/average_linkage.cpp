// Average linkage: a joined cluster's distance to another is the
// size-weighted mean of its two parts' distances.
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
        const int higher_size = sizes_[higher];
        const int lower_size = sizes_[lower];
        const int joined_size = higher_size + lower_size;
        for (int j = 0; j < slot_count; ++j) {
            if (j == higher || j == lower) continue;
            double& kept = slot_distance(distances_, lower, j);
            kept = (static_cast<double>(higher_size) *
                        slot_distance(distances_, higher, j) +
                    static_cast<double>(lower_size) * kept) /
                   static_cast<double>(joined_size);
        }
        sizes_[lower] = joined_size;
    }
    void move_slot(int from, int to) { sizes_[to] = sizes_[from]; }
    void after_compaction(int, int) {}

private:
    double* const* distances_;
    int* sizes_;
};

}  // namespace

Tree average_linkage(int item_count, DistanceMatrix& distances,
                     PairSearch search) {
    Scratch<int> sizes = Scratch<int>::allocate_int(item_count);
    if (!sizes) return Tree();
    for (int i = 0; i < item_count; ++i) sizes[i] = 1;
    AverageRule rule(distances.rows(), sizes.get());
    return agglomerate(item_count, distances.rows(), rule, search);
}

}  // namespace lacuna
