// Metric code to measure; every code outside the table is Euclidean.
#include "numeric/distance.h"

namespace lacuna {

DistanceFunction select_metric(char metric) {
    switch (metric) {
        case 'a': return abs_pearson_distance;
        case 'b': return cityblock_distance;
        case 'c': return pearson_distance;
        case 'k': return kendall_distance;
        case 's': return spearman_distance;
        case 'u': return uncentered_distance;
        case 'x': return abs_uncentered_distance;
        default: return euclidean_distance;
    }
}

}  // namespace lacuna
