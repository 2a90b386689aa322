#include "partition/cluster_centroids.h"

#include <cstddef>

#include "frame/scratch.h"
#include "numeric/order_statistics.h"

namespace lacuna {

namespace {

// Sets the whole centroid shape to zero: cluster_count x columns, or
// rows x cluster_count for items as columns.
void clear_centroids(int cluster_count, int rows, int columns,
                     double** centroids, int** centroid_mask, int transpose) {
    const int shape_rows = transpose == 0 ? cluster_count : rows;
    const int shape_columns = transpose == 0 ? columns : cluster_count;
    for (int r = 0; r < shape_rows; ++r) {
        for (int c = 0; c < shape_columns; ++c) {
            centroids[r][c] = 0.0;
            centroid_mask[r][c] = 0;
        }
    }
}

// Median of the count gathered values (which it reorders) into the
// centroid of cluster j at feature k; value 0 and mask 0 when there are
// none.
void store_median(int j, int k, int count, double* gathered,
                  double** centroids, int** centroid_mask, int transpose) {
    double& value = transpose == 0 ? centroids[j][k] : centroids[k][j];
    int& flag = transpose == 0 ? centroid_mask[j][k] : centroid_mask[k][j];
    if (count > 0) {
        value = median(count, gathered);
        flag = 1;
    } else {
        value = 0.0;
        flag = 0;
    }
}

}  // namespace

void cluster_means(int cluster_count, int rows, int columns,
                   const double* const* data, const int* const* mask,
                   const int* cluster_ids, double** centroids,
                   int** centroid_mask, int transpose) {
    clear_centroids(cluster_count, rows, columns, centroids, centroid_mask,
                    transpose);
    // The mask entries count the present values while the sums build up.
    if (transpose == 0) {
        for (int i = 0; i < rows; ++i) {
            const int cluster = cluster_ids[i];
            for (int k = 0; k < columns; ++k) {
                if (mask[i][k] != 0) {
                    centroids[cluster][k] += data[i][k];
                    centroid_mask[cluster][k] += 1;
                }
            }
        }
        for (int j = 0; j < cluster_count; ++j) {
            for (int k = 0; k < columns; ++k) {
                if (centroid_mask[j][k] > 0) {
                    centroids[j][k] /= centroid_mask[j][k];
                    centroid_mask[j][k] = 1;
                }
            }
        }
    } else {
        for (int i = 0; i < columns; ++i) {
            const int cluster = cluster_ids[i];
            for (int k = 0; k < rows; ++k) {
                if (mask[k][i] != 0) {
                    centroids[k][cluster] += data[k][i];
                    centroid_mask[k][cluster] += 1;
                }
            }
        }
        for (int k = 0; k < rows; ++k) {
            for (int j = 0; j < cluster_count; ++j) {
                if (centroid_mask[k][j] > 0) {
                    centroids[k][j] /= centroid_mask[k][j];
                    centroid_mask[k][j] = 1;
                }
            }
        }
    }
}

void cluster_medians_by_scanning(int cluster_count, int rows, int columns,
                                 const double* const* data,
                                 const int* const* mask,
                                 const int* cluster_ids, double** centroids,
                                 int** centroid_mask, int transpose,
                                 double* median_scratch) {
    const int item_count = transpose == 0 ? rows : columns;
    const int feature_count = transpose == 0 ? columns : rows;
    for (int j = 0; j < cluster_count; ++j) {
        for (int k = 0; k < feature_count; ++k) {
            int count = 0;
            for (int i = 0; i < item_count; ++i) {
                if (cluster_ids[i] != j) continue;
                const bool present =
                    transpose == 0 ? mask[i][k] != 0 : mask[k][i] != 0;
                if (present) {
                    median_scratch[count++] =
                        transpose == 0 ? data[i][k] : data[k][i];
                }
            }
            store_median(j, k, count, median_scratch, centroids,
                         centroid_mask, transpose);
        }
    }
}

void cluster_medians(int cluster_count, int rows, int columns,
                     const double* const* data, const int* const* mask,
                     const int* cluster_ids, double** centroids,
                     int** centroid_mask, int transpose,
                     double* median_scratch) {
    const int item_count = transpose == 0 ? rows : columns;
    const int feature_count = transpose == 0 ? columns : rows;
    // Each cluster's members in ascending item order, listed once, so a
    // feature's values are gathered from the members alone, in the order
    // the scan over all items would find them.
    auto members = Scratch<int>::allocate_int(item_count);
    auto first = cluster_count < 0 ? Scratch<int>()
                                   : Scratch<int>::zeroed(
                                         static_cast<std::size_t>(cluster_count) + 1);
    if (!members || !first) {
        cluster_medians_by_scanning(cluster_count, rows, columns, data, mask,
                                    cluster_ids, centroids, centroid_mask,
                                    transpose, median_scratch);
        return;
    }
    const auto in_range = [cluster_count](int id) {
        return id >= 0 && id < cluster_count;
    };
    for (int i = 0; i < item_count; ++i) {
        if (in_range(cluster_ids[i])) first[cluster_ids[i] + 1] += 1;
    }
    for (int j = 0; j < cluster_count; ++j) first[j + 1] += first[j];
    {
        auto next = Scratch<int>::allocate_int(cluster_count);
        if (!next) {
            cluster_medians_by_scanning(cluster_count, rows, columns, data,
                                        mask, cluster_ids, centroids,
                                        centroid_mask, transpose,
                                        median_scratch);
            return;
        }
        for (int j = 0; j < cluster_count; ++j) next[j] = first[j];
        for (int i = 0; i < item_count; ++i) {
            if (in_range(cluster_ids[i])) members[next[cluster_ids[i]]++] = i;
        }
    }
    for (int j = 0; j < cluster_count; ++j) {
        const int* member = members.get() + first[j];
        const int size = first[j + 1] - first[j];
        for (int k = 0; k < feature_count; ++k) {
            int count = 0;
            if (transpose == 0) {
                for (int m = 0; m < size; ++m) {
                    const int i = member[m];
                    if (mask[i][k] != 0) median_scratch[count++] = data[i][k];
                }
            } else {
                const double* values = data[k];
                const int* present = mask[k];
                for (int m = 0; m < size; ++m) {
                    const int i = member[m];
                    if (present[i] != 0) median_scratch[count++] = values[i];
                }
            }
            store_median(j, k, count, median_scratch, centroids,
                         centroid_mask, transpose);
        }
    }
}

}  // namespace lacuna
