// The centroid methods by their one-letter codes: 'a' the mean, 'm' the
// median of each feature's present values (CentroidRule is declared with
// the pass loops of k-means).
#pragma once

#include <optional>

#include "partition/kcluster_passes.h"

namespace lacuna {

// The method of a code; none for a code outside the table.
constexpr std::optional<CentroidRule> centroid_rule_of(char code) {
    switch (code) {
        case 'a': return CentroidRule::mean;
        case 'm': return CentroidRule::median;
        default: return std::nullopt;
    }
}

}  // namespace lacuna
