/* Version and random state of the loaded library. */
#include "glue_output.h"

SEXP lacuna_c_version(void) { return Rf_ScalarInteger(CLibVersion()); }

/* Returns the two state integers in the same form and order that glue_set_random_state accepts, so
   a saved state can be put back later to repeat a random stream. */
SEXP lacuna_c_get_random_state(void)
{
    int state1 = 0, state2 = 0;
    CLibGetrandomstate(&state1, &state2);
    SEXP out = PROTECT(Rf_allocVector(INTSXP, 2));
    INTEGER(out)[0] = state1;
    INTEGER(out)[1] = state2;
    UNPROTECT(1);
    return out;
}

SEXP lacuna_c_set_random_state(SEXP state)
{
    glue_set_random_state(state);
    return R_NilValue;
}

SEXP lacuna_c_get_threads(void) { return Rf_ScalarInteger(CLibGetthreads()); }

SEXP lacuna_c_set_threads(SEXP count)
{
    /* An NA count ends in an R error here, before the library's setting is touched. */
    CLibSetthreads(glue_int(count, "count"));
    return R_NilValue;
}
