/*
 * Computes each cluster's centroid, feature by feature, as the mean or the median of the values
 * present among its members. The checked entry point validates the cluster numbers, picks the rule
 * and provides the median scratch; the means and medians routines do not check the numbers
 * themselves. Both write a value and a 0/1 flag per cell, and a feature with no present value gets
 * 0 in both. Means build their sums in the output arrays, while medians gather one feature of one
 * cluster at a time into scratch that is reused.
 */
#include "partition/cluster_centroids.h"

#include <cstddef>

#include "runtime/scratch.h"
#include "numeric/item_view.h"
#include "numeric/order_statistics.h"
#include "partition/cluster_members.h"

namespace lacuna {

namespace {

// Median of the count gathered values (which it reorders) into the
// centroid of cluster j at feature k; value 0 and mask 0 when there are
// none.
void store_median(const ItemCells& cells, int j, int k, int count,
                  double* gathered) {
    // The flag, not the value, tells a real median of 0 from a feature nobody has. Gathered 5, 1,
    // 3 stores 3 with flag 1; count 0 stores 0 with flag 0 and never calls median.
    if (count > 0) {
        cells.value(j, k) = median(count, gathered);
        cells.flag(j, k) = 1;
    } else {
        cells.value(j, k) = 0.0;
        cells.flag(j, k) = 0;
    }
}

}  // namespace

Status cluster_centroids(int cluster_count, int rows, int columns,
                         const double* const* data, const int* const* mask,
                         const int* cluster_ids, double** centroids,
                         int** centroid_mask, int transpose, CentroidRule rule) {
    const ItemView items(rows, columns, data, mask, transpose);
    // A number outside the clusters would write outside the centroids.
    for (int i = 0; i < items.item_count(); ++i) {
        // The whole list is checked before either rule runs, so bad_input leaves the centroids
        // untouched. With 3 clusters, 0 to 2 pass while -1 and 3 are refused.
        if (cluster_ids[i] < 0 || cluster_ids[i] >= cluster_count) {
            return Status::bad_input;
        }
    }
    if (rule == CentroidRule::mean) {
        cluster_means(cluster_count, rows, columns, data, mask, cluster_ids,
                      centroids, centroid_mask, transpose);
        return Status::ok;
    }
    // One feature of one cluster is gathered at a time, and a cluster can hold at most every item,
    // so item_count values are enough.
    auto scratch = Scratch<double>::allocate_int(items.item_count());
    if (!scratch) return Status::out_of_memory;
    cluster_medians(cluster_count, rows, columns, data, mask, cluster_ids,
                    centroids, centroid_mask, transpose, scratch.get());
    return Status::ok;
}

// Sums first, then divides in place. A non-null `only` limits the work to clusters with a nonzero
// entry; the others keep their previous centroid and mask. cluster_ids must already lie in 0 ..
// cluster_count-1, since they index the outputs directly.
void cluster_means(int cluster_count, int rows, int columns,
                   const double* const* data, const int* const* mask,
                   const int* cluster_ids, double** centroids,
                   int** centroid_mask, int transpose, const unsigned char* only,
                   const unsigned char* complete_items) {
    const ItemView items(rows, columns, data, mask, transpose);
    const ItemCells cells(centroids, centroid_mask, transpose);
    const int feature_count = items.feature_count();
    const auto wanted = [only](int j) { return only == nullptr || only[j] != 0; };
    for (int j = 0; j < cluster_count; ++j) {
        if (!wanted(j)) continue;
        for (int k = 0; k < feature_count; ++k) {
            cells.value(j, k) = 0.0;
            cells.flag(j, k) = 0;
        }
    }
    // The mask entries count the present values while the sums build up
    // (the complete items in `whole`, where there is room for it, added at
    // the end); each sum takes its items in ascending order.
    const auto whole = Scratch<int>::zeroed_int(cluster_count);
    for (int i = 0; i < items.item_count(); ++i) {
        const int cluster = cluster_ids[i];
        if (!wanted(cluster)) continue;
        if (items.items_are_rows()) {
            // Side by side: the item's row and its centroid's row.
            const double* const row = items.row(i);
            const int* const present = items.mask_row(i);
            double* const sum = centroids[cluster];
            int* const count = centroid_mask[cluster];
            // A nonzero entry is taken at its word and the item's mask is not read, so it may be
            // set only for items with every feature present. A zero or a null array just means the
            // mask is scanned here.
            bool complete = complete_items != nullptr && complete_items[i] != 0;
            if (!complete) {
                complete = true;
                for (int k = 0; k < feature_count; ++k) complete &= present[k] != 0;
            }
            // Without the memory for `whole`, complete items take the per-feature loop below and
            // reach the same sums and counts.
            if (complete && whole) {  // the common case, without a branch per feature
                for (int k = 0; k < feature_count; ++k) sum[k] += row[k];
                whole[static_cast<std::size_t>(cluster)] += 1;
                // Going on to the loop below would add this item a second time.
                continue;
            }
            for (int k = 0; k < feature_count; ++k) {
                if (present[k] != 0) {
                    sum[k] += row[k];
                    count[k] += 1;
                }
            }
            continue;
        }
        for (int k = 0; k < feature_count; ++k) {
            if (items.present(i, k)) {
                cells.value(cluster, k) += items.value(i, k);
                cells.flag(cluster, k) += 1;
            }
        }
    }
    for (int j = 0; j < cluster_count; ++j) {
        if (!wanted(j)) continue;
        for (int k = 0; k < feature_count; ++k) {
            int& count = cells.flag(j, k);
            // Complete and partial items meet here. Two complete items with 2 and 4 and a partial
            // one with 9 give sum 15 and count 1 + 2 = 3, so the mean is 5.
            if (whole) count += whole[static_cast<std::size_t>(j)];
            if (count > 0) {
                cells.value(j, k) /= count;
                // The count is a reference into the mask, so this turns the tally back into a
                // flag. Cells with count 0 keep the zeros set at the start.
                count = 1;
            }
        }
    }
}

// Needs no memory beyond median_scratch, at the price of passing over all items for every wanted
// cluster and feature.
void cluster_medians_by_scanning(int cluster_count, int rows, int columns,
                                 const double* const* data,
                                 const int* const* mask,
                                 const int* cluster_ids, double** centroids,
                                 int** centroid_mask, int transpose,
                                 double* median_scratch, const unsigned char* only) {
    const ItemView items(rows, columns, data, mask, transpose);
    const ItemCells cells(centroids, centroid_mask, transpose);
    for (int j = 0; j < cluster_count; ++j) {
        if (only != nullptr && only[j] == 0) continue;
        for (int k = 0; k < items.feature_count(); ++k) {
            int count = 0;
            for (int i = 0; i < items.item_count(); ++i) {
                if (cluster_ids[i] != j) continue;
                if (items.present(i, k)) median_scratch[count++] = items.value(i, k);
            }
            store_median(cells, j, k, count, median_scratch);
        }
    }
}

void cluster_medians(int cluster_count, int rows, int columns,
                     const double* const* data, const int* const* mask,
                     const int* cluster_ids, double** centroids,
                     int** centroid_mask, int transpose,
                     double* median_scratch, const unsigned char* only) {
    const ItemView items(rows, columns, data, mask, transpose);
    const ItemCells cells(centroids, centroid_mask, transpose);
    const int item_count = items.item_count();
    // A feature's values are gathered from the cluster's members alone, in
    // the order the scan over all items would find them.
    const ClusterMembers members(cluster_count, item_count, cluster_ids);
    // A failed member list costs only speed: the scan gathers the same values in the same order.
    if (!members.ok()) {
        cluster_medians_by_scanning(cluster_count, rows, columns, data, mask,
                                    cluster_ids, centroids, centroid_mask,
                                    transpose, median_scratch, only);
        return;
    }
    for (int j = 0; j < cluster_count; ++j) {
        if (only != nullptr && only[j] == 0) continue;
        const int* member = members.of(j);
        const int size = members.size(j);
        for (int k = 0; k < items.feature_count(); ++k) {
            // median reorders the scratch, so each feature is gathered afresh from its start.
            int count = 0;
            for (int m = 0; m < size; ++m) {
                const int i = member[m];
                if (items.present(i, k)) median_scratch[count++] = items.value(i, k);
            }
            store_median(cells, j, k, count, median_scratch);
        }
    }
}

}  // namespace lacuna
