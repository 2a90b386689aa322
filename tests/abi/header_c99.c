/* A C99 host that includes the public header and takes every export's
 * address; compiled with -std=c99 -pedantic -Werror. */
#include "lacuna.h"

/* C lets a function pointer be cast to another function pointer type, so one array can hold
   exports of differing signatures; a cast to void * would be refused under -pedantic -Werror. */
typedef void (*any_function)(void);

any_function lacuna_exports_for_c99_check[] = {
    (any_function)CLibDistancematrix,  (any_function)CLibCalculate_weights,
    (any_function)CLibGetclustercentroids, (any_function)CLibKcluster,
    (any_function)CLibKmedoids,        (any_function)CLibGetclustermedoids,
    (any_function)CLibClusterdistance, (any_function)CLibHierarchicalCluster,
    (any_function)CLibSomcluster,      (any_function)CLibPca,
    /* 1.1 */
    (any_function)CLibVersion,         (any_function)CLibSetrandomstate,
    (any_function)CLibGetrandomstate,  (any_function)CLibHierarchicalTree,
    (any_function)CLibGetdistancematrix, (any_function)CLibTreefromdistances,
    (any_function)CLibKmedoidsfromdistances, (any_function)CLibSetthreads,
    (any_function)CLibGetthreads,
};

/* A false condition gives the size -1, which C forbids, so the compilation stops. */
int adjust_options_are_four_ints[sizeof(AdjustOptions) == 4 * sizeof(int) ? 1 : -1];
/* 10200 reads as 1 * 10000 + 2 * 100 + 0. */
int version_is_1_2_0[LACUNA_VERSION == 10200 ? 1 : -1];
