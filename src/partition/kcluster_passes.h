// The pass loops of k-means and k-medians: repeated random starts (or one
// refinement of a given start), each iterated to a stable assignment, the
// best partition kept and the passes that reached it counted.
#pragma once

namespace lacuna {

struct KclusterProblem {
    int cluster_count;
    int rows;
    int columns;
    const double* const* data;
    const int* const* mask;
    const double* weights;
    int transpose;
    int passes;
    char metric;
    // For tests: every distance by its own call of the measure, not by
    // the sweep over all centroids (which gives the same bits).
    bool one_distance_at_a_time = false;
};

// Scratch of the driver.  trial_ids is the caller's cluster_ids itself when
// passes <= 1 (cluster_map then unused); median_scratch is for k-medians.
struct KclusterWorkspace {
    int* trial_ids;
    int* cluster_sizes;
    int* cluster_map;
    double** centroids;
    int** centroid_mask;
    double* median_scratch;
};

// Return the number of passes that reached the partition left in
// cluster_ids (its total in *error), or -1 when scratch memory ran out
// (*error untouched).
int kmeans_passes(const KclusterProblem& problem,
                  const KclusterWorkspace& workspace, int* cluster_ids,
                  double* error);
int kmedians_passes(const KclusterProblem& problem,
                    const KclusterWorkspace& workspace, int* cluster_ids,
                    double* error);

}  // namespace lacuna
