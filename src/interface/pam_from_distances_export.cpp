// CLibPamfromdistances: k-medoids by PAM on a host's distance matrix.
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "partition/pam.h"

// Passes the host's matrix and output pointers directly to pam and maps its status to the return
// value. There is no separate pam_arguments call as in CLibPam, because no data adjustment has to
// be held back until the arguments are accepted.
extern "C" LACUNA_API int CLibPamfromdistances(int cluster_count, int item_count,
                                               double** distances, char start,
                                               int passes, int* medoids,
                                               int* cluster_ids, double* error,
                                               int* found) {
    using namespace lacuna;
    static constexpr StatusResults<int> results{1, 0, 0, -1};
    return guarded(results.out_of_memory, [&] {
        return result_for(pam(cluster_count, item_count, distances, start, passes, medoids,
                              cluster_ids, error, found),
                          results);
    });
}
