// Centroid of every cluster, feature by feature: the mean or the median of
// the present values of the cluster's items.  Centroids have the data's
// orientation (cluster_count x columns for items as rows, rows x
// cluster_count for items as columns), so a distance measure can compare a
// centroid with an item.  A cluster with no present value of a feature gets
// value 0 with mask 0 there.
#pragma once

#include "runtime/status.h"
#include "partition/centroid_rule.h"

namespace lacuna {

// Mean or median centroids.  bad_input (nothing written) for a cluster
// number outside 0 .. cluster_count - 1, out_of_memory when the median's
// scratch could not be had.
Status cluster_centroids(int cluster_count, int rows, int columns,
                         const double* const* data, const int* const* mask,
                         const int* cluster_ids, double** centroids,
                         int** centroid_mask, int transpose, CentroidRule rule);

// The two methods by themselves, for numbers known to be in range.  With
// `only`, just the clusters j with only[j] nonzero are computed (the
// others are left as they are), with the same bits as in a full update.
// With `complete_items`, an item i with complete_items[i] nonzero is known
// to have every feature present (its mask is not read).

void cluster_means(int cluster_count, int rows, int columns,
                   const double* const* data, const int* const* mask,
                   const int* cluster_ids, double** centroids,
                   int** centroid_mask, int transpose,
                   const unsigned char* only = nullptr,
                   const unsigned char* complete_items = nullptr);

// median_scratch: one double per item.  Lists each cluster's members once
// (scans all items per cluster and feature when that memory is short).
void cluster_medians(int cluster_count, int rows, int columns,
                     const double* const* data, const int* const* mask,
                     const int* cluster_ids, double** centroids,
                     int** centroid_mask, int transpose,
                     double* median_scratch, const unsigned char* only = nullptr);

// The same medians by scanning all items for every cluster and feature.
void cluster_medians_by_scanning(int cluster_count, int rows, int columns,
                                 const double* const* data,
                                 const int* const* mask,
                                 const int* cluster_ids, double** centroids,
                                 int** centroid_mask, int transpose,
                                 double* median_scratch,
                                 const unsigned char* only = nullptr);

}  // namespace lacuna
