// CLibSilhouette: the silhouette width of every item of a partition, from
// the data under a distance measure.
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "numeric/item_view.h"
#include "validity/silhouette.h"

// Views the data as items, has silhouette_from_data fill widths and neighbors, and returns the
// mapped status. The data is used without adjustment, so a host that clustered adjusted data must
// pass the adjusted values here to judge the same distances.
extern "C" LACUNA_API int CLibSilhouette(int rows, int columns, double** data,
                                         int** mask, double* weights,
                                         char metric, int transpose,
                                         int cluster_count, int* cluster_ids,
                                         double* widths, int* neighbors) {
    using namespace lacuna;
    static constexpr StatusResults<int> results{1, 0, 0, -1};
    return guarded(results.out_of_memory, [&] {
        const ItemView items(rows, columns, data, mask, transpose);
        return result_for(silhouette_from_data(items, weights, metric, cluster_count,
                                               cluster_ids, widths, neighbors),
                          results);
    });
}
