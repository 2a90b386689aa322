/*
 * Allocates only what the chosen kind of start needs; a random assignment needs nothing here.
 * Memory the start cannot do without makes take() return false.
 */
#include "partition/start_scratch.h"

#include <cstddef>

namespace lacuna {

bool StartScratch::take(StartKind kind, int item_count, int cluster_count) {
    switch (kind) {
        case StartKind::random_assignment:
            return true;
        case StartKind::kmeans_plus_plus: {
            seeding_ = KmeansPlusPlus(item_count, cluster_count);
            if (!seeding_.ok()) return false;
            const auto draws = static_cast<std::size_t>(seeding_draws(cluster_count));
            if (!(uniform_store_ = Scratch<double>::allocate(draws))) return false;
            uniforms_ = uniform_store_.get();
            // Optional: without its memory the sweeps are not pruned.
            seeding_bounds_ =
                SeedingBounds(item_count, cluster_count, seeding_trials(cluster_count));
            return true;
        }
        case StartKind::given_centroids:
            // The count is an int here, hence allocate_int, though the elements are doubles.
            if (!(distance_store_ = Scratch<double>::allocate_int(item_count))) return false;
            distances_ = distance_store_.get();
            return true;
    }
    // Reached only by a kind outside the listed cases, which is reported like a shortage.
    return false;
}

}  // namespace lacuna
