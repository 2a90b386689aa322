// CLibSilhouettefromdistances: the silhouette width of every item of a
// partition, from a host's distance matrix, which is only read.
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "validity/silhouette.h"

extern "C" LACUNA_API int CLibSilhouettefromdistances(int item_count,
                                                      double** distances,
                                                      int cluster_count,
                                                      int* cluster_ids,
                                                      double* widths,
                                                      int* neighbors) {
    using namespace lacuna;
    static constexpr StatusResults<int> results{1, 0, 0, -1};
    return guarded(results.out_of_memory, [&] {
        return result_for(silhouette_from_matrix(item_count, distances, cluster_count,
                                                 cluster_ids, widths, neighbors),
                          results);
    });
}
