// CLibPca: principal components of a complete matrix.  The analysis
// returns the documented int itself (its non-convergence result carries
// the index of the value that did not converge).
#include "interface/export_guard.h"
#include "lacuna.h"
#include "pca/principal_component_analysis.h"

extern "C" LACUNA_API int CLibPca(int rows, int columns, double** data,
                                  double** square_matrix,
                                  double* singular_values) {
    return lacuna::guarded(-1, [&] {
        return lacuna::principal_component_analysis(
            rows, columns, data, square_matrix, singular_values);
    });
}
