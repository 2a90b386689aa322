// Distance between two groups of items, given as lists of item numbers
// (they may overlap; a repeated number counts as often as it occurs):
// 'a' between mean centroids, 'm' between median centroids, 's' shortest,
// 'x' longest, 'v' average pairwise distance.
#pragma once

namespace lacuna {

// The results that are not distances.
namespace group_distance {
inline constexpr double bad_group = -1.0;       // empty list, item out of range
inline constexpr double unknown_method = -2.0;  // method outside the five
inline constexpr double out_of_memory = -3.0;   // scratch memory ran out
}  // namespace group_distance

// Returns the distance; bad_group when a list is empty or holds an item
// number outside 0 .. item_count - 1 (checked before the method);
// unknown_method; out_of_memory when scratch (the centroids of 'a' and
// 'm', the ranks of Spearman) could not be had.
double cluster_distance(int rows, int columns, const double* const* data,
                        const int* const* mask, const double* weights,
                        int size1, int size2, const int* items1,
                        const int* items2, char metric, char method,
                        int transpose);

}  // namespace lacuna
