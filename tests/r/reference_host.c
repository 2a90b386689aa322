/* Reference host for the R package's tests: runs one export on a matrix
 * given as bit patterns and prints the results as bit patterns, so that the
 * package's results can be compared with the exports' bit for bit.
 *
 *   lacuna_r_reference_host MATRIX_FILE ADJUST COMMAND ARGS...
 *
 * MATRIX_FILE: "rows columns", then the values by rows, each the 16 hex
 * digits of a double's bits or NA (missing).  ADJUST: 8 digits, the row and
 * column adjustment records.  Doubles are printed as 16 hex digits of their
 * bits, ints in decimal.  Its memory is released when it exits.
 *
 *   dist METRIC TRANSPOSE                  ragged lower triangle, by rows
 *   tree METRIC METHOD TRANSPOSE           left right distance per node
 *   table METRIC METHOD TRANSPOSE          node left right similarity
 *   kcluster K PASSES METHOD METRIC TRANSPOSE STATE1 STATE2
 *                                          ids, error, found, centroids
 *   kmedoids K PASSES METRIC TRANSPOSE STATE1 STATE2   ids, error, found
 *   pam K START PASSES METRIC TRANSPOSE STATE1 STATE2
 *                                          medoids, ids, error, found
 *   som GX GY TAU ITERATIONS METRIC TRANSPOSE STATE1 STATE2
 *                                          cell values, then x y per item
 *   weights CUTOFF EXPONENT METRIC TRANSPOSE
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lacuna.h"

/* Reads a matrix and its missing-value mask from a file, turns the ADJUST digits into row and
   column options, and picks one branch by command name and argument count. A branch derives the
   item count n and feature count f from the transpose flag, sets the weights to 1.0, seeds the
   generator if its command takes two states, calls the library and prints in a fixed order. Exit
   status 1 stands for a failure reported by the library, 2 for bad usage, unreadable input or
   exhausted memory. */
static void *checked_malloc(size_t size)
{
    /* malloc(0) may return NULL, which would look like exhausted memory; asking for at least 1
       byte keeps NULL as a sign of failure alone. */
    void *p = malloc(size > 0 ? size : 1);
    if (!p) {
        fprintf(stderr, "out of memory\n");
        exit(2);
    }
    return p;
}

static double **double_rows(int rows, int columns)
{
    /* Rows are separate blocks behind an array of row pointers, the double ** shape the exports
       take. */
    double **m = checked_malloc((size_t)(rows > 0 ? rows : 1) * sizeof(double *));
    for (int i = 0; i < rows; i++) m[i] = checked_malloc((size_t)columns * sizeof(double));
    return m;
}

static int **int_rows(int rows, int columns)
{
    /* rows can be 0, as for the n - 1 nodes of a tree over a single item. The pointer array then
       has room for one entry that stays unset, and the loop allocates nothing. */
    int **m = checked_malloc((size_t)(rows > 0 ? rows : 1) * sizeof(int *));
    for (int i = 0; i < rows; i++) m[i] = checked_malloc((size_t)columns * sizeof(int));
    return m;
}

static void print_double(double value, const char *end)
{
    uint64_t bits;
    /* Copying the bytes gives the exact pattern without a numeric conversion or an aliasing
       problem; 1.0 prints as 3ff0000000000000. */
    memcpy(&bits, &value, sizeof bits);
    printf("%016" PRIx64 "%s", bits, end);
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s MATRIX_FILE ADJUST COMMAND ARGS...\n", argv[0]);
        return 2;
    }
    FILE *in = fopen(argv[1], "r");
    int rows = 0, columns = 0;
    if (!in || fscanf(in, "%d %d", &rows, &columns) != 2) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    double **data = double_rows(rows, columns);
    int **mask = int_rows(rows, columns);
    char token[64];
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            /* The width 63 leaves room for the terminator in token, and %s skips white space, so
               it does not matter how the values are spread over lines. */
            if (fscanf(in, "%63s", token) != 1) {
                fprintf(stderr, "%s: too few values\n", argv[1]);
                return 2;
            }
            /* Just the exact text NA counts as missing and stores mask 0 with the bits of 0.0.
               Other tokens are parsed as hexadecimal, so 4000000000000000 becomes 2.0 with mask 1. */
            mask[i][j] = strcmp(token, "NA") != 0;
            uint64_t bits = mask[i][j] ? strtoull(token, NULL, 16) : 0;
            memcpy(&data[i][j], &bits, sizeof bits);
        }
    }
    fclose(in);

    const char *a = argv[2];
    if (strlen(a) != 8) {
        fprintf(stderr, "ADJUST needs 8 digits\n");
        return 2;
    }
    /* Subtracting '0' turns a digit character into its value: 10110101 gives {1, 0, 1, 1} for the
       rows and {0, 1, 0, 1} for the columns. The length check above is what makes a[7] readable. */
    AdjustOptions row_adjust = {a[0] - '0', a[1] - '0', a[2] - '0', a[3] - '0'};
    AdjustOptions column_adjust = {a[4] - '0', a[5] - '0', a[6] - '0', a[7] - '0'};
    const char *command = argv[3];
    char **arg = argv + 4;
    int args = argc - 4;

    if (strcmp(command, "dist") == 0 && args == 2) {
        int transpose = atoi(arg[1]);
        /* With transpose set the columns are the items and the rows their features: a 6 x 4 matrix
           gives n = 4 and f = 6, and without it n = 6 and f = 4. */
        int n = transpose ? columns : rows, f = transpose ? rows : columns;
        double *weights = checked_malloc((size_t)f * sizeof(double));
        for (int k = 0; k < f; k++) weights[k] = 1.0;
        /* A full square is allocated, but the entries with j < i are what gets printed: for n = 3
           the lines are d[1][0], d[2][0] and d[2][1]. */
        double **d = double_rows(n, n);
        if (!CLibGetdistancematrix(rows, columns, data, mask, weights, arg[0][0],
                                   transpose, &row_adjust, &column_adjust, d))
            return 1;
        for (int i = 1; i < n; i++)
            for (int j = 0; j < i; j++) print_double(d[i][j], "\n");
    } else if ((strcmp(command, "tree") == 0 || strcmp(command, "table") == 0) &&
               args == 3) {
        int transpose = atoi(arg[2]);
        int n = transpose ? columns : rows, f = transpose ? rows : columns;
        double *weights = checked_malloc((size_t)f * sizeof(double));
        for (int k = 0; k < f; k++) weights[k] = 1.0;
        double *heights = checked_malloc((size_t)n * sizeof(double));
        if (strcmp(command, "tree") == 0) {
            /* Joining n items into one tree takes n - 1 steps, hence n - 1 rows of two children
               and n - 1 printed heights. */
            int **children = int_rows(n - 1, 2);
            if (!CLibHierarchicalTree(rows, columns, data, mask, weights, arg[0][0],
                                      arg[1][0], transpose, &row_adjust,
                                      &column_adjust, children, heights))
                return 1;
            for (int k = 0; k < n - 1; k++) {
                printf("%d %d ", children[k][0], children[k][1]);
                print_double(heights[k], "\n");
            }
        } else {
            int **links = int_rows(n - 1, 3);
            /* The 0 after the adjustment options turns off the export's own weight calculation, so
               the weights of 1.0 are used as they are; the two 0.0 are settings of that
               calculation. */
            CLibHierarchicalCluster(rows, columns, data, mask, weights, arg[0][0],
                                    arg[1][0], transpose, &row_adjust,
                                    &column_adjust, 0, 0.0, 0.0, links, heights);
            for (int k = 0; k < n - 1; k++) {
                printf("%d %d %d ", links[k][0], links[k][1], links[k][2]);
                print_double(heights[k], "\n");
            }
        }
    } else if (strcmp(command, "kcluster") == 0 && args == 7) {
        int k = atoi(arg[0]), passes = atoi(arg[1]), transpose = atoi(arg[4]);
        int n = transpose ? columns : rows, f = transpose ? rows : columns;
        double *weights = checked_malloc((size_t)f * sizeof(double));
        for (int j = 0; j < f; j++) weights[j] = 1.0;
        int *ids = checked_malloc((size_t)n * sizeof(int));
        double error = 0.0;
        int found = 0;
        /* The states are set directly before the call, so that equal arguments start the generator
           from the same point. */
        CLibSetrandomstate(atoi(arg[5]), atoi(arg[6]));
        CLibKcluster(k, rows, columns, data, mask, weights, transpose, passes,
                     arg[2][0], arg[3][0], ids, &row_adjust, &column_adjust,
                     &error, &found);
        for (int i = 0; i < n; i++) printf("%d%s", ids[i], i + 1 < n ? " " : "\n");
        print_double(error, "\n");
        printf("%d\n", found);
        /* The data is adjusted now: centroids without adjusting again. */
        AdjustOptions none = {0, 0, 0, 0};
        /* The clusters take the place of the items: for a 6 x 4 matrix and k = 2 the centroids are
           2 x 4 without transpose and 6 x 2 with it. */
        int crows = transpose ? rows : k, ccolumns = transpose ? k : columns;
        double **centroids = double_rows(crows, ccolumns);
        int **cmask = int_rows(crows, ccolumns);
        CLibGetclustercentroids(k, rows, columns, data, mask, ids, centroids,
                                cmask, transpose, arg[2][0], &none, &none);
        /* Entries with mask 0 print as NA, the same word the input uses for a missing value, so
           their stored number does not reach the comparison. */
        for (int i = 0; i < crows; i++)
            for (int j = 0; j < ccolumns; j++)
                if (cmask[i][j]) print_double(centroids[i][j], "\n");
                else printf("NA\n");
    } else if (strcmp(command, "kmedoids") == 0 && args == 6) {
        int k = atoi(arg[0]), passes = atoi(arg[1]), transpose = atoi(arg[3]);
        int n = transpose ? columns : rows, f = transpose ? rows : columns;
        double *weights = checked_malloc((size_t)f * sizeof(double));
        for (int j = 0; j < f; j++) weights[j] = 1.0;
        int *ids = checked_malloc((size_t)n * sizeof(int));
        /* Room for the export's second output per item, which is not printed here. */
        int *numbers = checked_malloc((size_t)n * sizeof(int));
        double error = 0.0;
        int found = 0;
        CLibSetrandomstate(atoi(arg[4]), atoi(arg[5]));
        if (!CLibKmedoids(k, rows, columns, data, mask, weights, transpose, passes,
                          arg[2][0], ids, numbers, &row_adjust, &column_adjust,
                          &error, &found))
            return 1;
        for (int i = 0; i < n; i++) printf("%d%s", ids[i], i + 1 < n ? " " : "\n");
        print_double(error, "\n");
        printf("%d\n", found);
    } else if (strcmp(command, "pam") == 0 && args == 7) {
        /* START comes before PASSES, so passes, metric, transpose and the two states sit one place
           further on than in the kmedoids branch. */
        int k = atoi(arg[0]), passes = atoi(arg[2]), transpose = atoi(arg[4]);
        int n = transpose ? columns : rows, f = transpose ? rows : columns;
        double *weights = checked_malloc((size_t)f * sizeof(double));
        for (int j = 0; j < f; j++) weights[j] = 1.0;
        int *medoids = checked_malloc((size_t)k * sizeof(int));
        int *ids = checked_malloc((size_t)n * sizeof(int));
        double error = 0.0;
        int found = 0;
        CLibSetrandomstate(atoi(arg[5]), atoi(arg[6]));
        /* The result is compared with 1 instead of being tested for nonzero, because this export
           reports a failure as -1, which would pass as true. */
        if (CLibPam(k, rows, columns, data, mask, weights, transpose, arg[3][0],
                    arg[1][0], passes, &row_adjust, &column_adjust, medoids, ids,
                    &error, &found) != 1)
            return 1;
        for (int j = 0; j < k; j++) printf("%d%s", medoids[j], j + 1 < k ? " " : "\n");
        for (int i = 0; i < n; i++) printf("%d%s", ids[i], i + 1 < n ? " " : "\n");
        print_double(error, "\n");
        printf("%d\n", found);
    } else if (strcmp(command, "som") == 0 && args == 8) {
        int gx = atoi(arg[0]), gy = atoi(arg[1]), transpose = atoi(arg[5]);
        int n = transpose ? columns : rows, f = transpose ? rows : columns;
        double *weights = checked_malloc((size_t)f * sizeof(double));
        for (int j = 0; j < f; j++) weights[j] = 1.0;
        /* One vector of f values for each of the gx * gy cells. The cast stands first so that the
           whole product is formed in size_t rather than in int. */
        double *cells = checked_malloc((size_t)gx * gy * f * sizeof(double));
        int **cell_ids = int_rows(n, 2);
        CLibSetrandomstate(atoi(arg[6]), atoi(arg[7]));
        CLibSomcluster(rows, columns, data, mask, weights, transpose, gx, gy,
                       strtod(arg[2], NULL), atoi(arg[3]), arg[4][0], cells,
                       cell_ids, &row_adjust, &column_adjust);
        for (size_t c = 0; c < (size_t)gx * gy * f; c++) print_double(cells[c], "\n");
        for (int i = 0; i < n; i++) printf("%d %d\n", cell_ids[i][0], cell_ids[i][1]);
    } else if (strcmp(command, "weights") == 0 && args == 4) {
        int transpose = atoi(arg[3]);
        int n = transpose ? columns : rows, f = transpose ? rows : columns;
        /* The same array carries the weights in and the n printed results out, so it is made as
           long as the longer side of the matrix. */
        int room = n > f ? n : f;
        double *weights = checked_malloc((size_t)room * sizeof(double));
        for (int j = 0; j < room; j++) weights[j] = 1.0;
        if (!CLibCalculate_weights(rows, columns, data, mask, weights, transpose,
                                   arg[2][0], strtod(arg[0], NULL),
                                   strtod(arg[1], NULL), &row_adjust, &column_adjust))
            return 1;
        for (int i = 0; i < n; i++) print_double(weights[i], "\n");
    } else {
        fprintf(stderr, "unknown command or wrong argument count: %s\n", command);
        return 2;
    }
    return 0;
}
