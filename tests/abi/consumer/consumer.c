/* A minimal host of the installed library: the distance matrix of two
 * items must be buildable, and the library loaded must be the version of
 * the header installed with it. */
#include <stdio.h>
#include "lacuna.h"

int main(void) {
    double row0[2] = {1.0, 2.0}, row1[2] = {3.0, 5.0};
    int m0[2] = {1, 1}, m1[2] = {1, 1};
    double *data[2] = {row0, row1};
    int *mask[2] = {m0, m1};
    double weights[2] = {1.0, 1.0};
    AdjustOptions none = {0, 0, 0, 0};
    int ok = CLibDistancematrix(2, 2, data, mask, weights, 'e', 0, &none, &none);
    if (ok != 1) {
        printf("installed library failed: %d\n", ok);
        return 1;
    }
    if (CLibVersion() != LACUNA_VERSION) {
        printf("installed library is version %d, its header says %d\n", CLibVersion(),
               LACUNA_VERSION);
        return 1;
    }
    printf("installed library works\n");
    return 0;
}
