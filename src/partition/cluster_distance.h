// Distance between two groups of items, given as lists of item numbers
// (they may overlap; a repeated number counts as often as it occurs).
#pragma once

#include <optional>

#include "runtime/status.h"

namespace lacuna {

enum class GroupDistance {
    mean_centroids,    // 'a': between the groups' mean centroids
    median_centroids,  // 'm': between their median centroids
    shortest,          // 's': the shortest item-to-item distance
    longest,           // 'x': the longest
    average,           // 'v': the average item-to-item distance
};

// The method of a code; none for a code outside the table.
constexpr std::optional<GroupDistance> group_distance_of(char code) {
    switch (code) {
        case 'a': return GroupDistance::mean_centroids;
        case 'm': return GroupDistance::median_centroids;
        case 's': return GroupDistance::shortest;
        case 'x': return GroupDistance::longest;
        case 'v': return GroupDistance::average;
        default: return std::nullopt;
    }
}

// *distance = the distance, on ok.  bad_input when a list is empty or
// holds an item number outside 0 .. item_count - 1 (checked first);
// unknown_code, after that check, for no method (a code the export could
// not read); out_of_memory when scratch (the centroids of the centroid
// methods, the ranks of Spearman) could not be had.
Status cluster_distance(int rows, int columns, const double* const* data,
                        const int* const* mask, const double* weights,
                        int size1, int size2, const int* items1,
                        const int* items2, char metric,
                        std::optional<GroupDistance> method, int transpose,
                        double* distance);

}  // namespace lacuna
