// Complete linkage: a joined cluster keeps the larger of its two parts'
// distances to every other cluster.
#include "tree/agglomeration.h"
#include "tree/linkage.h"

namespace lacuna {
namespace {

class MaximumRule {
public:
    static constexpr bool lower_slot_first = false;

    explicit MaximumRule(double* const* distances) : distances_(distances) {}

    void combine(int higher, int lower, int slot_count) {
        for (int j = 0; j < slot_count; ++j) {
            if (j == higher || j == lower) continue;
            double& kept = slot_distance(distances_, lower, j);
            kept = joined(j, slot_distance(distances_, higher, j), kept);
        }
    }
    void move_slot(int, int) {}
    void after_compaction(int, int) {}

    void begin_join(int, int, int, ThreadTeam&) {}
    // Only a strictly larger distance replaces the kept one: NaN never
    // does, and a kept NaN stays.
    static double joined(int, double from_higher, double kept) {
        return from_higher > kept ? from_higher : kept;
    }
    static bool joined_in_parallel() { return true; }

private:
    double* const* distances_;
};

}  // namespace

Tree maximum_linkage(int item_count, DistanceMatrix& distances,
                     PairSearch search, PassThreads threads) {
    MaximumRule rule(distances.rows());
    return agglomerate(item_count, distances.rows(), rule, search, threads);
}

}  // namespace lacuna
