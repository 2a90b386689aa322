/* Principal components. */
#include "glue_output.h"

SEXP lacuna_c_pca(SEXP x)
{
    GlueMatrix m = glue_matrix_from_r(x);
    /* There are as many components as the smaller dimension: a 10 x 4 and a 4 x 10 matrix both
       give 4. */
    int k = m.rows < m.columns ? m.rows : m.columns;
    double **square = glue_alloc_doubles(k, k);
    double *singular = (double *)R_alloc(k > 0 ? k : 1, sizeof(double));
    /* The mask is not passed on, so missing values count as 0.0 here. The library overwrites
       `data` with part of its result, which is why it must work on the copy. */
    int status = CLibPca(m.rows, m.columns, m.data, square, singular);
    if (status == -1)
        Rf_error("lacuna ran out of memory in the principal component "
                 "analysis; free memory or use a smaller matrix");
    if (status != 0)
        Rf_error("the singular value decomposition did not converge (status "
                 "%d); check the data for huge values (beyond about 1e154)",
                 status);
    /* rows >= columns: data holds the coordinates and square the components
     * (one per row); otherwise the other way round. */
    SEXP coordinates, components;
    /* For 10 x 4, the coordinates are the 10 x 4 data and the components the 4 x 4 square. For 4 x
       10, the coordinates are the 4 x 4 square and the components the 4 x 10 data. */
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
