/* Principal components. */
#include "glue_output.h"

/* Decomposes a matrix with the library and hands R the coordinates, components and singular values
   as a named list. Both entry points first allocate work arrays, then call the library, turn
   failure codes into R errors, and only then copy the results into protected R objects. The plain
   analysis reuses the data matrix for part of its output, so the input values are no longer there
   after the call; the iterative one writes to separate arrays and also returns the completed
   matrix. */
SEXP lacuna_c_pca(SEXP x)
{
    GlueMatrix m = glue_matrix_from_r(x);
    int k = m.rows < m.columns ? m.rows : m.columns;
    double **square = glue_alloc_doubles(k, k);
    double *singular = (double *)R_alloc(k > 0 ? k : 1, sizeof(double));
    int status = CLibPca(m.rows, m.columns, m.data, square, singular);
    if (status == -1)
        Rf_error("lacuna ran out of memory in the principal component "
                 "analysis; free memory or use a smaller matrix");
    /* Any other nonzero status lands here, so the memory case has to be tested first. */
    if (status != 0)
        Rf_error("the singular value decomposition did not converge (status "
                 "%d); check the data for huge values (beyond about 1e154)",
                 status);
    /* rows >= columns: data holds the coordinates and square the components
     * (one per row); otherwise the other way round. */
    SEXP coordinates, components;
    /* A 5 x 3 matrix has k = 3: `data` gives 5 x 3 coordinates and `square` 3 x 3 components. A 3
       x 5 matrix also has k = 3, but `square` gives the 3 x 3 coordinates and `data` the 3 x 5
       components. Both branches protect two objects, so UNPROTECT(3) fits either way. */
    if (m.rows >= m.columns) {
        coordinates = PROTECT(glue_r_from_doubles(m.data, m.rows, k));
        components = PROTECT(glue_r_from_doubles(square, k, m.columns));
    } else {
        coordinates = PROTECT(glue_r_from_doubles(square, m.rows, k));
        components = PROTECT(glue_r_from_doubles(m.data, k, m.columns));
    }
    SEXP values_out = PROTECT(Rf_allocVector(REALSXP, k));
    for (int i = 0; i < k; i++) REAL(values_out)[i] = singular[i];
    const char *names[] = {"coordinates", "components", "singular_values", NULL};
    SEXP values[] = {coordinates, components, values_out};
    SEXP out = glue_named_list(names, values);
    UNPROTECT(3);
    return out;
}

/* Principal components of a matrix with missing values (NA), by iterative
 * PCA on k components. */
SEXP lacuna_c_iterative_pca(SEXP x, SEXP components, SEXP method, SEXP center,
                            SEXP tolerance, SEXP iteration_limit)
{
    GlueMatrix m = glue_matrix_from_r(x);
    int k = glue_int(components, "rank.");
    int limit = glue_int(iteration_limit, "max_iter");
    double **scores = glue_alloc_doubles(m.rows, k);
    double **loadings = glue_alloc_doubles(k, m.columns);
    double **completed = glue_alloc_doubles(m.rows, m.columns);
    double *singular = (double *)R_alloc(k > 0 ? k : 1, sizeof(double));
    double *variance = (double *)R_alloc(k > 0 ? k : 1, sizeof(double));
    double *means = (double *)R_alloc(m.columns > 0 ? m.columns : 1, sizeof(double));
    int iterations = 0;
    /* The mask goes along here, unlike in lacuna_c_pca, since it tells the library which values
       are missing. */
    int status = CLibIterativePca(m.rows, m.columns, m.data, m.mask, k, glue_code(method),
                                  glue_int(center, "center"), Rf_asReal(tolerance), limit,
                                  scores, loadings, singular, variance, means, completed,
                                  &iterations);
    if (status == -1)
        Rf_error("lacuna ran out of memory in the principal component "
                 "analysis; free memory or use a smaller matrix");
    if (status == -3)
        Rf_error("the singular value decomposition did not converge; check "
                 "the data for huge values (beyond about 1e154)");
    /* Catches the negative codes not named above. Zero and positive values go on, so a run that
       did not converge still returns its results. */
    if (status < 0)
        Rf_error("lacuna refused the arguments of the iterative PCA (status %d)",
                 status);
    SEXP scores_out = PROTECT(glue_r_from_doubles(scores, m.rows, k));
    SEXP components_out = PROTECT(glue_r_from_doubles(loadings, k, m.columns));
    SEXP completed_out = PROTECT(glue_r_from_doubles(completed, m.rows, m.columns));
    SEXP values_out = PROTECT(Rf_allocVector(REALSXP, k));
    for (int i = 0; i < k; i++) REAL(values_out)[i] = singular[i];
    SEXP means_out = PROTECT(Rf_allocVector(REALSXP, m.columns));
    for (int j = 0; j < m.columns; j++) REAL(means_out)[j] = means[j];
    SEXP iterations_out = PROTECT(Rf_ScalarInteger(iterations));
    /* Only status 1 counts as converged; with 0 the list carries FALSE, and the caller can tell
       from `iterations` how far the run went. */
    SEXP converged_out = PROTECT(Rf_ScalarLogical(status == 1));
    const char *names[] = {"coordinates", "components", "singular_values", "means",
                           "completed", "iterations", "converged", NULL};
    SEXP values[] = {scores_out, components_out, values_out, means_out, completed_out,
                     iterations_out, converged_out};
    SEXP out = glue_named_list(names, values);
    UNPROTECT(7);
    return out;
}
