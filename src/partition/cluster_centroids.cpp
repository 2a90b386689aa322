#include "partition/cluster_centroids.h"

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

void cluster_medians(int cluster_count, int rows, int columns,
                     const double* const* data, const int* const* mask,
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
            double& value = transpose == 0 ? centroids[j][k] : centroids[k][j];
            int& flag = transpose == 0 ? centroid_mask[j][k] : centroid_mask[k][j];
            if (count > 0) {
                value = median(count, median_scratch);
                flag = 1;
            } else {
                value = 0.0;
                flag = 0;
            }
        }
    }
}

}  // namespace lacuna
