/* A C99 host that includes the public header and takes every export's
 * address; compiled with -std=c99 -pedantic -Werror. */
#include "lacuna.h"

typedef void (*any_function)(void);

any_function lacuna_exports_for_c99_check[] = {
    (any_function)CLibDistancematrix,  (any_function)CLibCalculate_weights,
    (any_function)CLibGetclustercentroids, (any_function)CLibKcluster,
    (any_function)CLibKmedoids,        (any_function)CLibGetclustermedoids,
    (any_function)CLibClusterdistance, (any_function)CLibHierarchicalCluster,
    (any_function)CLibSomcluster,      (any_function)CLibPca,
};

int adjust_options_are_four_ints[sizeof(AdjustOptions) == 4 * sizeof(int) ? 1 : -1];
