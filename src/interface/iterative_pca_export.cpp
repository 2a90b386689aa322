// CLibIterativePca: principal components of a matrix with missing values.
#include "interface/export_guard.h"
#include "lacuna.h"
#include "pca/iterative_pca.h"

// Packs the host's arguments into an input and an output record, runs iterative_pca on them and
// turns its outcome into a return code. Positive means converged, 0 means the iteration limit
// ended the run, and negative values are failures. An exception returns -1, the same code as
// running out of memory.
extern "C" LACUNA_API int CLibIterativePca(
    int rows, int columns, double** data, int** mask, int component_count, char method,
    int center, double tolerance, int iteration_limit, double** scores,
    double** components, double* singular_values, double* explained_variance,
    double* column_means, double** completed, int* iterations) {
    return lacuna::guarded(-1, [&] {
        using lacuna::IterativePcaOutcome;
        const lacuna::IterativePcaInput in{rows,   columns,   data,      mask,
                                           component_count, method, center,
                                           tolerance, iteration_limit};
        const lacuna::IterativePcaOutput out{scores,       components,
                                             singular_values, explained_variance,
                                             column_means, completed,
                                             iterations};
        switch (lacuna::iterative_pca(in, out)) {
            case IterativePcaOutcome::converged: return 1;
            case IterativePcaOutcome::iteration_limit: return 0;
            case IterativePcaOutcome::out_of_memory: return -1;
            case IterativePcaOutcome::bad_input: return -2;
            // Leaves the switch for the -3 below, which also keeps a return on the path of any
            // outcome not listed.
            case IterativePcaOutcome::no_decomposition: break;
        }
        return -3;
    });
}
