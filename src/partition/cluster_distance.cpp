#include "partition/cluster_distance.h"

#include <cfloat>

#include "frame/scratch.h"
#include "numeric/distance.h"
#include "numeric/order_statistics.h"
#include "partition/matrix_pair.h"

namespace lacuna {

namespace {

constexpr double bad_group = -1.0;
constexpr double unknown_method = -2.0;
constexpr double out_of_memory = -3.0;

struct Groups {
    int size[2];
    const int* items[2];
};

// The items of a list, feature by feature, in the data's orientation.
struct ItemAccess {
    const double* const* data;
    const int* const* mask;
    int transpose;
    bool present(int item, int feature) const {
        return transpose == 0 ? mask[item][feature] != 0
                              : mask[feature][item] != 0;
    }
    double value(int item, int feature) const {
        return transpose == 0 ? data[item][feature] : data[feature][item];
    }
};

// Centroid entries of group g (0 or 1) in a 2 x F pair, or an F x 2 pair
// when the items are columns.
double& centroid_value(MatrixPair& pair, bool by_columns, int g, int k) {
    return by_columns ? pair.values[k][g] : pair.values[g][k];
}
int& centroid_flag(MatrixPair& pair, bool by_columns, int g, int k) {
    return by_columns ? pair.flags[k][g] : pair.flags[g][k];
}

void mean_centroids(const ItemAccess& items, int feature_count,
                    const Groups& groups, MatrixPair& pair, bool by_columns) {
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < feature_count; ++k) {
            centroid_value(pair, by_columns, g, k) = 0.0;
            centroid_flag(pair, by_columns, g, k) = 0;
        }
    }
    // The flags count the present values while the sums build up.
    for (int g = 0; g < 2; ++g) {
        for (int e = 0; e < groups.size[g]; ++e) {
            const int item = groups.items[g][e];
            for (int k = 0; k < feature_count; ++k) {
                if (items.present(item, k)) {
                    centroid_value(pair, by_columns, g, k) += items.value(item, k);
                    centroid_flag(pair, by_columns, g, k) += 1;
                }
            }
        }
    }
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < feature_count; ++k) {
            int& flag = centroid_flag(pair, by_columns, g, k);
            if (flag > 0) {
                centroid_value(pair, by_columns, g, k) /= flag;
                flag = 1;
            }
        }
    }
}

void median_centroids(const ItemAccess& items, int feature_count,
                      const Groups& groups, MatrixPair& pair, bool by_columns,
                      double* scratch) {
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < feature_count; ++k) {
            int count = 0;
            for (int e = 0; e < groups.size[g]; ++e) {
                const int item = groups.items[g][e];
                if (items.present(item, k)) scratch[count++] = items.value(item, k);
            }
            const bool any = count > 0;
            centroid_value(pair, by_columns, g, k) =
                any ? median(count, scratch) : 0.0;
            centroid_flag(pair, by_columns, g, k) = any ? 1 : 0;
        }
    }
}

}  // namespace

double cluster_distance(int rows, int columns, const double* const* data,
                        const int* const* mask, const double* weights,
                        int size1, int size2, const int* items1,
                        const int* items2, char metric, char method,
                        int transpose) {
    const DistanceFunction distance = select_metric(metric);
    if (size1 < 1 || size2 < 1) return bad_group;
    const int item_count = transpose == 0 ? rows : columns;
    const int feature_count = transpose == 0 ? columns : rows;
    for (int e = 0; e < size1; ++e) {
        if (items1[e] < 0 || items1[e] >= item_count) return bad_group;
    }
    for (int e = 0; e < size2; ++e) {
        if (items2[e] < 0 || items2[e] >= item_count) return bad_group;
    }

    switch (method) {
        case 'a':
        case 'm': {
            const bool by_columns = transpose != 0;
            MatrixPair pair = by_columns ? allocate_matrix_pair(feature_count, 2)
                                         : allocate_matrix_pair(2, feature_count);
            if (!pair) return out_of_memory;
            const ItemAccess items{data, mask, transpose};
            const Groups groups{{size1, size2}, {items1, items2}};
            if (method == 'a') {
                mean_centroids(items, feature_count, groups, pair, by_columns);
            } else {
                // Long enough for either list, even one longer than the
                // number of items through repeated numbers.
                int longest = item_count;
                if (size1 > longest) longest = size1;
                if (size2 > longest) longest = size2;
                auto scratch = Scratch<double>::allocate_int(longest);
                if (!scratch) return out_of_memory;
                median_centroids(items, feature_count, groups, pair,
                                 by_columns, scratch.get());
            }
            return distance(feature_count, pair.values, pair.values,
                            pair.flags, pair.flags, weights, 0, 1,
                            by_columns ? 1 : 0);
        }
        case 's': {
            double shortest = DBL_MAX;
            for (int a = 0; a < size1; ++a) {
                for (int b = 0; b < size2; ++b) {
                    const double d = distance(feature_count, data, data, mask,
                                              mask, weights, items1[a],
                                              items2[b], transpose);
                    if (d < shortest) shortest = d;
                }
            }
            return shortest;
        }
        case 'x': {
            double longest = 0.0;
            for (int a = 0; a < size1; ++a) {
                for (int b = 0; b < size2; ++b) {
                    const double d = distance(feature_count, data, data, mask,
                                              mask, weights, items1[a],
                                              items2[b], transpose);
                    if (d > longest) longest = d;
                }
            }
            return longest;
        }
        case 'v': {
            double sum = 0.0;
            for (int a = 0; a < size1; ++a) {
                for (int b = 0; b < size2; ++b) {
                    sum += distance(feature_count, data, data, mask, mask,
                                    weights, items1[a], items2[b], transpose);
                }
            }
            return sum / (static_cast<double>(size1) * size2);
        }
        default:
            return unknown_method;
    }
}

}  // namespace lacuna
