/*
 * Turns the raw arguments of a clustering call into a KclusterRequest, then runs it. The reader
 * builds the start in a local and fills *request only after the last check, so a refused call
 * leaves it unchanged. The runner adds no checks and passes on the status of kcluster_with_start.
 */
#include "partition/kcluster_checks.h"

#include "numeric/measure_codes.h"
#include "partition/centroid_assignment.h"

namespace lacuna {

Status read_kcluster_request(int cluster_count, const ItemView& items, int passes,
                             CentroidRule rule, char metric, char start, int single_moves,
                             const double* const* centroids,
                             const int* const* centroid_mask, const int* cluster_ids,
                             KclusterRequest* request) {
    if (!is_measure_code(metric)) return Status::bad_input;
    if (cluster_count < 1 || items.item_count() < cluster_count) return Status::bad_input;
    KclusterStart chosen;
    chosen.measure_is_squared = is_squared_measure(metric);
    switch (start) {
        case 'a':
            chosen.kind = StartKind::random_assignment;
            // Only here are the incoming ids read as an assignment; any other pass count draws
            // over them. A pass uses each id as an index into the cluster sizes, so with 3
            // clusters an id of 3 or -1 would land outside.
            if (passes == 0) {
                for (int i = 0; i < items.item_count(); ++i) {
                    if (cluster_ids[i] < 0 || cluster_ids[i] >= cluster_count) {
                        return Status::bad_input;
                    }
                }
            }
            break;
        case 'p':
            chosen.kind = StartKind::kmeans_plus_plus;
            break;
        case 'c': {
            chosen.kind = StartKind::given_centroids;
            if (centroids == nullptr || centroid_mask == nullptr) return Status::bad_input;
            const ItemView given = centroid_view(items, cluster_count, centroids, centroid_mask);
            const Status checked = check_centroids(items, given, cluster_count, metric);
            if (checked != Status::ok) return checked;
            // The pointers are kept, not the values, so both arrays must outlive the run of the
            // request.
            chosen.centroids = centroids;
            chosen.centroid_mask = centroid_mask;
            break;
        }
        default:
            return Status::bad_input;
    }
    request->cluster_count = cluster_count;
    request->items = items;
    request->passes = passes;
    request->rule = rule;
    request->metric = metric;
    request->start = chosen;
    request->single_moves = single_moves != 0;
    return Status::ok;
}

Status run_kcluster_request(const KclusterRequest& request, const double* weights,
                            int* cluster_ids, double* error, int* found) {
    // The path is spelled out, though it equals the default, because single_moves comes after it.
    return kcluster_with_start(request.cluster_count, request.items, weights, request.passes,
                               request.rule, request.metric, request.start, cluster_ids, error,
                               found, ManyPath::sweep, request.single_moves);
}

}  // namespace lacuna
