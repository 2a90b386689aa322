/*
 * Computes one distance between two lists of items under one of five group rules. The entry point
 * checks both lists and the method, obtains all memory, then hands over to a dispatcher that can
 * no longer fail. Centroid rules condense each list into one row or column of a small matrix and
 * measure that pair once; the other rules measure every item of one list against every item of the
 * other and keep the smallest, largest or average result.
 */
#include "partition/cluster_distance.h"

#include <cfloat>

#include "runtime/scratch.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/order_statistics.h"
#include "numeric/row_matrix.h"

namespace lacuna {

namespace {

// Borrows the caller's two lists; index 0 or 1 is also the group's entity number in the centroid
// matrix.
struct Groups {
    int size[2];
    const int* items[2];
};

// The centroids of the two groups as entities 0 and 1 of a 2 x F matrix,
// or an F x 2 matrix when the items are columns.
void mean_centroids(const ItemView& items, const Groups& groups,
                    const ItemCells& cells) {
    const int feature_count = items.feature_count();
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < feature_count; ++k) {
            cells.value(g, k) = 0.0;
            cells.flag(g, k) = 0;
        }
    }
    // The flags count the present values while the sums build up.
    for (int g = 0; g < 2; ++g) {
        // A number listed twice adds its values twice and raises the count twice, so it weighs
        // double in the mean.
        for (int e = 0; e < groups.size[g]; ++e) {
            const int item = groups.items[g][e];
            for (int k = 0; k < feature_count; ++k) {
                if (items.present(item, k)) {
                    cells.value(g, k) += items.value(item, k);
                    cells.flag(g, k) += 1;
                }
            }
        }
    }
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < feature_count; ++k) {
            // Present values 2 and 4 beside one missing value leave sum 6 and count 2, giving mean
            // 3 and flag 1. The division has to come before the flag is reset, since the flag is
            // the divisor. A feature with count 0 is skipped and keeps value 0 and flag 0.
            int& flag = cells.flag(g, k);
            if (flag > 0) {
                cells.value(g, k) /= flag;
                flag = 1;
            }
        }
    }
}

// Packs the present values of one feature and one group at the front of scratch, takes their
// median, and reuses scratch for the next feature. Scratch must hold as many doubles as the longer
// list has entries.
void median_centroids(const ItemView& items, const Groups& groups,
                      const ItemCells& cells, double* scratch) {
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < items.feature_count(); ++k) {
            int count = 0;
            for (int e = 0; e < groups.size[g]; ++e) {
                const int item = groups.items[g][e];
                if (items.present(item, k)) scratch[count++] = items.value(item, k);
            }
            // With no present value, median is not called and the feature is marked absent.
            const bool any = count > 0;
            cells.value(g, k) = any ? median(count, scratch) : 0.0;
            cells.flag(g, k) = any ? 1 : 0;
        }
    }
}

// Tests the size before reading any member. Refusing an empty list also keeps the divisor of the
// average method from being zero.
bool valid_group(int size, const int* members, int item_count) {
    if (size < 1) return false;
    for (int e = 0; e < size; ++e) {
        if (members[e] < 0 || members[e] >= item_count) return false;
    }
    return true;
}

// The distance of the two groups by `method`, with the scratch the
// centroid methods need.
double distance_of(const ItemView& items, const DistanceMeasure& distance,
                   const Groups& groups, GroupDistance method, double* scratch,
                   RowMatrix& pair) {
    const int size1 = groups.size[0];
    const int size2 = groups.size[1];
    const int* items1 = groups.items[0];
    const int* items2 = groups.items[1];
    switch (method) {
        case GroupDistance::mean_centroids:
        case GroupDistance::median_centroids: {
            // The two centroids in the items' orientation.
            const ItemCells cells(pair.values(), pair.mask(), items.transpose());
            if (method == GroupDistance::mean_centroids) {
                mean_centroids(items, groups, cells);
            } else {
                median_centroids(items, groups, cells, scratch);
            }
            // The view repeats the items' orientation, so the groups are entities 0 and 1 and the
            // feature count matches the one the measure was built with. With 5 features and items
            // as columns it is a 5 x 2 matrix with transpose 1.
            const ItemView centroids =
                items.items_are_rows()
                    ? ItemView(2, items.feature_count(), pair.values(), pair.mask(), 0)
                    : ItemView(items.feature_count(), 2, pair.values(), pair.mask(), 1);
            return distance(centroids, 0, centroids, 1);
        }
        case GroupDistance::shortest: {
            // A NaN distance compares false and is passed over; if no distance is below DBL_MAX,
            // that value is the result.
            double shortest = DBL_MAX;
            for (int a = 0; a < size1; ++a) {
                for (int b = 0; b < size2; ++b) {
                    const double d = distance(items, items1[a], items, items2[b]);
                    if (d < shortest) shortest = d;
                }
            }
            return shortest;
        }
        case GroupDistance::longest: {
            // Starting from 0 means the result is never negative; NaN is passed over here too.
            double longest = 0.0;
            for (int a = 0; a < size1; ++a) {
                for (int b = 0; b < size2; ++b) {
                    const double d = distance(items, items1[a], items, items2[b]);
                    if (d > longest) longest = d;
                }
            }
            return longest;
        }
        // The only case that leaves the switch without returning; the averaging follows it.
        case GroupDistance::average: break;
    }
    double sum = 0.0;
    for (int a = 0; a < size1; ++a) {
        for (int b = 0; b < size2; ++b) {
            sum += distance(items, items1[a], items, items2[b]);
        }
    }
    // The cast makes the product a double: two lists of 70000 entries give 4.9e9 pairs, more than
    // a 32-bit int holds.
    return sum / (static_cast<double>(size1) * size2);
}

}  // namespace

Status cluster_distance(int rows, int columns, const double* const* data,
                        const int* const* mask, const double* weights,
                        int size1, int size2, const int* items1,
                        const int* items2, char metric,
                        std::optional<GroupDistance> method, int transpose,
                        double* distance) {
    const ItemView items(rows, columns, data, mask, transpose);
    const int item_count = items.item_count();
    const int feature_count = items.feature_count();
    if (!valid_group(size1, items1, item_count) ||
        !valid_group(size2, items2, item_count)) {
        return Status::bad_input;
    }
    // From here on the method is known to be set, so it can be dereferenced below.
    if (!method) return Status::unknown_code;

    // All scratch first: the measure, and for the centroid methods the
    // 2 x F (F x 2 for items as columns) centroid pair and the median's
    // gathered values, long enough for either list, even one longer than
    // the number of items through repeated numbers.
    const DistanceMeasure measure(metric, weights, feature_count);
    if (!measure.ok()) return Status::out_of_memory;
    RowMatrix pair;
    Scratch<double> scratch;
    // The item-to-item methods never touch the centroid matrix, so it stays empty for them.
    const bool centroids = *method == GroupDistance::mean_centroids ||
                           *method == GroupDistance::median_centroids;
    if (centroids) {
        pair = items.items_are_rows() ? RowMatrix::rectangle(2, feature_count, true)
                                      : RowMatrix::rectangle(feature_count, 2, true);
        if (!pair) return Status::out_of_memory;
    }
    if (*method == GroupDistance::median_centroids) {
        // With 3 items and a list of 5 entries, the scratch gets room for 5 values.
        int longest = item_count;
        if (size1 > longest) longest = size1;
        if (size2 > longest) longest = size2;
        scratch = Scratch<double>::allocate_int(longest);
        if (!scratch) return Status::out_of_memory;
    }
    const Groups groups{{size1, size2}, {items1, items2}};
    *distance = distance_of(items, measure, groups, *method, scratch.get(), pair);
    return Status::ok;
}

}  // namespace lacuna
