/*
 * lacuna: clustering, self-organising maps and principal components for a
 * numeric data matrix with missing values.
 *
 * Conventions shared by every export:
 *  - Matrices travel as arrays of row pointers (`double **data` holds `rows`
 *    pointers, each to `columns` doubles); rows need not be adjacent.
 *  - `mask` has the same layout with ints: nonzero = value present,
 *    0 = missing.  Values behind a 0 mask entry are never read.
 *  - `transpose` 0 makes the rows the items (described by the columns); any
 *    other value makes the columns the items.  item_count / feature_count
 *    below follow from it.
 *  - `metric` codes: 'e' Euclidean (also any unknown code), 'b' city-block,
 *    'c' Pearson, 'a' absolute Pearson, 'u' uncentred correlation,
 *    'x' absolute uncentred, 's' Spearman, 'k' Kendall.  'e' is the
 *    weighted mean of the squared differences over the features two items
 *    share, 'b' that of the absolute differences.  The 1.2 exports also
 *    take 'E', 'q' and 'B' (see "1.2: distances") and refuse every other
 *    code; the ten and the 1.1 exports read those three as 'e', like any
 *    code outside their eight.
 *  - Exports that take `row_adjust` and `column_adjust` first adjust `data`
 *    and `mask` in place (log2, centring, normalisation) as the two records
 *    ask; a switch starts a step only when it holds exactly 1.  Both pointers
 *    must point at a record.
 *  - The host allocates every buffer; the library never hands out memory,
 *    never prints and releases all of its scratch before returning.
 *  - Calls must not overlap in time (process-wide random generator state).
 */
#ifndef LACUNA_H
#define LACUNA_H

/* Version of this header: major * 10000 + minor * 100 + patch.  The exports
 * below "Version 1.1" need a library whose CLibVersion() is at least
 * 10100, those below "Version 1.2" at least 10200. */
#define LACUNA_VERSION 10200

#if defined(_WIN32)
#define LACUNA_API __declspec(dllexport)
#elif defined(__GNUC__)
#define LACUNA_API __attribute__((visibility("default")))
#else
#define LACUNA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Data adjustment record: four consecutive ints. */
typedef struct {
    int log_transform; /* base-2 logarithm of the whole matrix            */
    int center_mean;   /* subtract the mean of the present values          */
    int center_median; /* subtract the median (ignored when center_mean)   */
    int normalize;     /* divide by the root of the sum of squares         */
} AdjustOptions;

/* Builds the distance matrix of the (adjusted) items and releases it: a
 * check that it can be built (CLibGetdistancematrix hands it out).
 * weights: feature_count doubles.
 * Returns: 1 when it could be built, 0 for fewer than two items or when
 * memory ran out. */
LACUNA_API int CLibDistancematrix(int rows, int columns, double **data,
                                  int **mask, double *weights, char metric,
                                  int transpose, AdjustOptions *row_adjust,
                                  AdjustOptions *column_adjust);

/* One weight per item: 1 / (1 + sum over neighbours nearer than cutoff of
 * (1 - d/cutoff)^exponent).  A neighbour counts only when d < cutoff
 * strictly (never when d is not a number), so with non-negative distances
 * (non-negative feature weights) cutoff <= 0 gives 1.0 to every item;
 * exponent 0 counts the neighbours.
 * weights: max(rows, columns) doubles; in, feature_count feature weights;
 * out, item_count item weights (entries from item_count on are left
 * alone).
 * Returns: 1 on success, 0 when memory ran out (weights untouched). */
LACUNA_API int CLibCalculate_weights(int rows, int columns, double **data,
                                     int **mask, double *weights,
                                     int transpose, char metric,
                                     double cutoff, double exponent,
                                     AdjustOptions *row_adjust,
                                     AdjustOptions *column_adjust);

/* Mean ('a') or median ('m') centroid of each cluster.
 * cluster_ids: item_count cluster numbers in 0 .. cluster_count-1.
 * centroids, centroid_mask: cluster_count x columns when transpose is 0,
 * rows x cluster_count otherwise, out; mask 0 (value 0) where a cluster
 * has no present value.
 * Returns: 1 on success; 0 for an unknown method, for a cluster number
 * outside 0 .. cluster_count-1, or when memory ran out (outputs untouched;
 * the data is adjusted in every case). */
LACUNA_API int CLibGetclustercentroids(int cluster_count, int rows,
                                       int columns, double **data,
                                       int **mask, int *cluster_ids,
                                       double **centroids,
                                       int **centroid_mask, int transpose,
                                       char method,
                                       AdjustOptions *row_adjust,
                                       AdjustOptions *column_adjust);

/* k-means (method other than 'm') or k-medians ('m') with `passes` random
 * starts (0: refine the assignment given in cluster_ids; a negative value
 * makes one random start).
 * weights: feature_count doubles.
 * cluster_ids: item_count ints, in/out: cluster numbers 0 .. cluster_count-1.
 * *error: out, the total distance of the returned partition (items alone
 * in their cluster add nothing).
 * Returns: nothing; the outcome is *found: the passes that reached the
 * returned partition, partitions compared up to renumbering; 0 when there
 * are fewer items than clusters, when cluster_count < 1, or when passes is
 * 0 and the start holds a number outside 0 .. cluster_count-1 (cluster_ids
 * and *error untouched); -1 when memory ran out (all scratch is taken
 * before the first pass: cluster_ids and *error untouched). */
LACUNA_API void CLibKcluster(int cluster_count, int rows, int columns,
                             double **data, int **mask, double *weights,
                             int transpose, int passes, char method,
                             char metric, int *cluster_ids,
                             AdjustOptions *row_adjust,
                             AdjustOptions *column_adjust, double *error,
                             int *found);

/* k-medoids on the distance matrix of the data (built once per call).
 * weights: feature_count doubles.
 * cluster_ids: item_count ints; in, the start (cluster numbers) when passes
 * is 0; out, the item number of each item's medoid.
 * cluster_numbers: item_count ints, out: the cluster numbers
 * 0 .. cluster_count-1 of the returned solution, for every value of
 * passes, so that it and cluster_ids describe the same partition.
 * *error: out, the total distance of items to their medoids.
 * *found: out, the passes that reached the returned solution; 0 when
 * there are fewer items than clusters, when cluster_count < 1, or when
 * passes is 0 and the start holds a number outside 0 .. cluster_count-1 or
 * leaves one of those clusters without items; -1 when memory ran out.  In
 * all three cases cluster_ids, cluster_numbers and *error are untouched.
 * Returns: 1 when the distance matrix was built (the outcome is in
 * *found), 0 when it could not be (fewer than two items, or memory ran
 * out; nothing but the data adjustment has happened). */
LACUNA_API int CLibKmedoids(int cluster_count, int rows, int columns,
                            double **data, int **mask, double *weights,
                            int transpose, int passes, char metric,
                            int *cluster_ids, int *cluster_numbers,
                            AdjustOptions *row_adjust,
                            AdjustOptions *column_adjust, double *error,
                            int *found);

/* Medoid of each cluster from a host's distance matrix: the member with the
 * smallest sum of distances to the others, the lowest item number on ties.
 * No data adjustment.  An item whose cluster number lies outside
 * 0 .. cluster_count-1 belongs to no cluster.
 * distances: item_count row pointers, a ragged lower triangle
 * (distances[i] holds i doubles, distances[0] unused); only read.
 * cluster_ids: item_count ints.
 * medoids: cluster_count ints, out (left alone for an empty cluster).
 * medoid_errors: cluster_count doubles, out: the medoid's sum of distances
 * (DBL_MAX for an empty cluster).
 * Returns: nothing; cluster_count <= 0 writes nothing. */
LACUNA_API void CLibGetclustermedoids(int cluster_count, int item_count,
                                      double **distances, int *cluster_ids,
                                      int *medoids, double *medoid_errors);

/* Distance between two groups of items: method 'a' mean centroids,
 * 'm' median centroids, 's' shortest, 'x' longest, 'v' average pairwise.
 * weights: feature_count doubles.
 * items1, items2: size1 and size2 item numbers; groups may overlap and a
 * repeated number counts as often as it occurs.
 * Returns: the distance; -1.0 for an empty group or an item number out of
 * range (checked first), -2.0 for an unknown method, -3.0 when scratch
 * memory ran out (the centroids of 'a' and 'm', Spearman's ranks). */
LACUNA_API double CLibClusterdistance(int rows, int columns, double **data,
                                      int **mask, double *weights, int size1,
                                      int size2, int *items1, int *items2,
                                      char metric, char method, int transpose,
                                      AdjustOptions *row_adjust,
                                      AdjustOptions *column_adjust);

/* Hierarchical clustering: method 's' single, 'm' complete, 'a' average,
 * 'c' centroid linkage.
 * weights: feature_count doubles; max(rows, columns) when calc_weights != 0,
 * transpose is 0 or 1, cutoff > 0 and exponent > 0: item weights are then
 * first written into it, as CLibCalculate_weights does.
 * node_links: item_count-1 row pointers to rows of 3 ints, out:
 * row i = (node number i+1, first child, second child).  A child is an
 * item number (0 .. item_count-1) or the number of an earlier node
 * (1 .. i); the row does not say which (CLibHierarchicalTree does).
 * Single-linkage rows come in ascending order of distance (equal distances
 * in item order), the others in the order of the joins.
 * node_similarity: item_count-1 doubles, out: 1 - the node's distance,
 * first raised to the largest distance below the node, so similarities
 * never grow towards the root.  For the metric codes 'e' and 'b' themselves
 * (not other codes that fall back to Euclidean) the distances are first
 * divided by the largest, so for non-negative distances similarities lie
 * in [0, 1], 0 at the root unless every distance is 0.  A distance that is
 * not a number is never taken as a larger one.
 * Returns: -1 when the requested weights could not be computed, 0
 * otherwise (the tables are left untouched when no tree could be
 * built). */
LACUNA_API int CLibHierarchicalCluster(int rows, int columns, double **data,
                                       int **mask, double *weights,
                                       char metric, char method,
                                       int transpose,
                                       AdjustOptions *row_adjust,
                                       AdjustOptions *column_adjust,
                                       int calc_weights, double cutoff,
                                       double exponent, int **node_links,
                                       double *node_similarity);

/* Self-organising map of grid_x x grid_y cells, trained in `iterations`
 * steps from random cells of root mean square 1 with a learning rate (from
 * tau) and a neighbourhood radius that shrink linearly to 0.
 * weights: feature_count doubles.
 * cell_data: grid_x*grid_y*feature_count doubles, x slowest, then y, then
 * feature; out: the trained cells (the input values are not used for
 * training).
 * cell_ids: item_count row pointers to rows of 2 ints, out: (x, y) of each
 * item's closest cell.
 * Returns: nothing.  data and mask are adjusted first in every case.
 * Nothing is written when grid_x < 1, grid_y < 1, cell_data or cell_ids is
 * null, or memory ran out; with fewer than two items cell_data keeps its
 * values and cell_ids is not written. */
LACUNA_API void CLibSomcluster(int rows, int columns, double **data,
                               int **mask, double *weights, int transpose,
                               int grid_x, int grid_y, double tau,
                               int iterations, char metric, double *cell_data,
                               int **cell_ids, AdjustOptions *row_adjust,
                               AdjustOptions *column_adjust);

/* Principal components of a complete, finite matrix (no centring is done).
 * K = min(rows, columns).
 * data: in, the matrix; out, rows >= columns: the coordinates (data[i][k]
 * of row i on component k); rows < columns: the components (row k).
 * square_matrix: K row pointers to K doubles, out: rows >= columns: the
 * components (row k, unit length), and input = data * square_matrix;
 * rows < columns: the coordinates, and input = square_matrix * data.
 * singular_values: K doubles, out, largest first.
 * Parts of the matrix whose mean magnitude is below the smallest normal
 * double (subnormal values) count as zero.
 * Returns: 0 on success (also for rows or columns 0, nothing written); -1
 * when memory ran out (nothing written); k >= 1 when the decomposition did
 * not converge (outputs unscaled and unordered); 1 with nothing written
 * when a value is infinite or not a number, on which the decomposition
 * cannot converge; 1 also when the factors came out non-finite (values
 * beyond about 1e154 overflow the sums of squares), the outputs then
 * holding the unfinished factorisation. */
LACUNA_API int CLibPca(int rows, int columns, double **data,
                       double **square_matrix, double *singular_values);

/* ------------------------------------------------------------------------
 * Version 1.1: exports added beside the ten above, which are unchanged.
 * Same conventions; null pointers and sizes are the host's responsibility.
 * ------------------------------------------------------------------------ */

/* The version of the loaded library, major * 10000 + minor * 100 + patch
 * (10200 for 1.2.0; compare with LACUNA_VERSION).
 * Returns: the version number. */
LACUNA_API int CLibVersion(void);

/* Sets the two integers of the generator behind every randomised analysis
 * (CLibKcluster, CLibKmedoids, CLibKmedoidsfromdistances, CLibSomcluster),
 * so that a run can be repeated: after the same CLibSetrandomstate the same
 * calls give the same results.  The state is process-wide and carries from
 * call to call.
 * state1 in 1 .. 2147483562 and state2 in 1 .. 2147483398 are used as they
 * are.  A larger value is reduced modulo 2147483563 (state1) or 2147483399
 * (state2), a negative value is taken as its residue in that range, and a
 * residue of 0 as 1.  0 itself leaves that component to the clock: the next
 * draw seeds the generator from the time of day, as at start-up.
 * Returns: nothing. */
LACUNA_API void CLibSetrandomstate(int state1, int state2);

/* Reads the generator's two integers into *state1 and *state2 (0 while
 * the generator has not been seeded).  After CLibSetrandomstate with values
 * in range, the values set are read back until the next draw.
 * Returns: nothing. */
LACUNA_API void CLibGetrandomstate(int *state1, int *state2);

/* The tie rule of the trees (CLibHierarchicalCluster, CLibHierarchicalTree,
 * CLibTreefromdistances).  Distances that are not numbers are never the
 * closest.
 *  - Complete, average and centroid linkage: clusters occupy slots, at
 *    first item i in slot i.  Each join takes the closest pair of slots, of
 *    equal distances the pair (q, p), q > p, with the smallest q and then
 *    the smallest p (the first minimum of the lower triangle read row by
 *    row).  The joined cluster takes slot p and the cluster of the last
 *    slot moves into slot q.  The node's children are (left, right) = the
 *    clusters of slots (q, p), for centroid linkage (p, q).
 *  - Single linkage (Sibson's SLINK): item j < N-1 joins, at level
 *    lambda(j), the cluster of the item pi(j) > j; the joins are the items
 *    j in ascending order of lambda(j), of equal levels in ascending j,
 *    the node's children (the cluster of j, the cluster of pi(j)).
 * Joins at equal heights can therefore come in another order than
 * scipy's, whose linkages find them by other algorithms, and where a tie
 * leaves a choice of tree, the tree can be another valid one. */

/* Hierarchical clustering, the tree as the linkage built it: method 's'
 * single, 'm' complete, 'a' average, 'c' centroid linkage.  data and mask
 * are adjusted first, as for the ten; no weights are computed (call
 * CLibCalculate_weights first for item weights).
 * weights: feature_count doubles.
 * children: item_count-1 row pointers to rows of 2 ints, out: row k =
 * (left, right) of the node at index k.  A child value v >= 0 is item v;
 * v < 0 is the node at index -v-1, always an earlier row.  Every item and
 * every node but the root (the last row) is a child exactly once.  The rows
 * are those of CLibHierarchicalCluster (|left|, |right| are its columns 1
 * and 2).
 * distances: item_count-1 doubles, out: the linkage distance of each node,
 * neither scaled nor raised to its subtree's (centroid linkage may put a
 * node below its children).
 * Returns: 1 when the tree was built; 0 for fewer than two items, an
 * unknown method or when memory ran out (children and distances
 * untouched). */
LACUNA_API int CLibHierarchicalTree(int rows, int columns, double **data,
                                    int **mask, double *weights, char metric,
                                    char method, int transpose,
                                    AdjustOptions *row_adjust,
                                    AdjustOptions *column_adjust,
                                    int **children, double *distances);

/* The distance matrix of the (adjusted) items, bit for bit the one that
 * CLibDistancematrix builds.
 * weights: feature_count doubles.
 * distances: item_count row pointers, out: a ragged lower triangle, row i
 * holding i doubles, distances[i][j] (j < i) the distance between items i
 * and j; distances[0] is not used (may be null).  This is the layout that
 * CLibGetclustermedoids, CLibTreefromdistances and
 * CLibKmedoidsfromdistances take.
 * Returns: 1 when written; 0 for fewer than two items or when memory for
 * Spearman's ranks ran out (nothing written).  Without room for its row
 * sweep it computes the same distances pair by pair. */
LACUNA_API int CLibGetdistancematrix(int rows, int columns, double **data,
                                     int **mask, double *weights,
                                     char metric, int transpose,
                                     AdjustOptions *row_adjust,
                                     AdjustOptions *column_adjust,
                                     double **distances);

/* Single ('s'), complete ('m') or average ('a') linkage of a host's
 * distance matrix.  Centroid linkage needs the data, so 'c' is refused
 * like an unknown method.
 * distances: item_count row pointers, the ragged lower triangle of
 * CLibGetdistancematrix (row i holds i doubles, row 0 unused); only read.
 * children, node_distances: as for CLibHierarchicalTree (item_count-1 rows
 * of 2 ints, item_count-1 doubles).  For a matrix from
 * CLibGetdistancematrix the tree is bit for bit CLibHierarchicalTree's on
 * the same data.
 * Returns: 1 when the tree was built; 0 for fewer than two items, a method
 * other than 's', 'm', 'a', or when memory ran out (children and
 * node_distances untouched). */
LACUNA_API int CLibTreefromdistances(int item_count, double **distances,
                                     char method, int **children,
                                     double *node_distances);

/* k-medoids on a host's distance matrix, with every rule of CLibKmedoids:
 * with the same random state and the matrix of CLibGetdistancematrix it
 * gives CLibKmedoids's results bit for bit.
 * distances: item_count row pointers, the ragged lower triangle of
 * CLibGetdistancematrix (row i holds i doubles, row 0 unused); only read.
 * passes: random starts; 0 refines the start given in cluster_ids, a
 * negative value makes one random start.
 * cluster_ids: item_count ints; in, the start (cluster numbers) when
 * passes is 0; out, the item number of each item's medoid.
 * cluster_numbers: item_count ints, out: the cluster numbers
 * 0 .. cluster_count-1 of the same solution.
 * *error: out, the total distance of items to their medoids.
 * Returns: nothing; the outcome is *found: the passes that reached the
 * returned solution; 0 for fewer than two items, fewer items than
 * clusters, cluster_count < 1, or passes 0 with a start that holds a
 * number outside 0 .. cluster_count-1 or leaves a cluster without items;
 * -1 when memory ran out.  When *found is 0 or -1, cluster_ids,
 * cluster_numbers and *error are untouched. */
LACUNA_API void CLibKmedoidsfromdistances(int cluster_count, int item_count,
                                          double **distances, int passes,
                                          int *cluster_ids,
                                          int *cluster_numbers,
                                          double *error, int *found);

/* The number of threads an analysis may use for work that splits into
 * independent parts, process-wide.  The default, 1, starts no thread;
 * count < 1 is taken as 1.  Results are the same bits for every count.
 * Returns: nothing. */
LACUNA_API void CLibSetthreads(int count);

/* The current thread setting (1 unless CLibSetthreads asked for more).
 * Returns: the count, at least 1. */
LACUNA_API int CLibGetthreads(void);

/* ------------------------------------------------------------------------
 * Version 1.2: exports added beside the ten and the 1.1 exports, which are
 * unchanged.  Same conventions.
 * ------------------------------------------------------------------------ */

/* -- 1.2: k-means starts and the assignment of new items -- */

/* k-means (method 'a') or k-medians ('m') from a chosen start, under any
 * metric code the 1.2 exports take, with missing values and weights.  data
 * and mask are adjusted first, as for CLibKcluster, once the arguments
 * have been checked.  Each pass starts from an assignment of the items to
 * cluster_count non-empty clusters, then alternates centroids and
 * reassignment exactly as CLibKcluster's passes do; the best pass is kept.
 * start:
 *   'a' the random assignment of CLibKcluster: with the same random state
 *       and single_moves 0 the results are CLibKcluster's bit for bit
 *       (passes 0 refines the assignment given in cluster_ids, a negative
 *       value makes one pass);
 *   'p' greedy k-means++ (Arthur and Vassilvitskii 2007; the variant
 *       scikit-learn runs): the first seed is an item drawn uniformly, each
 *       further one the best of 2 + floor(ln k) candidates drawn with
 *       probability proportional to D² (an item's squared distance to its
 *       nearest seed: the measure's value for 'e', whose values are squared
 *       already, and the square of the distance for the others), the best
 *       being the one that leaves the least sum of D²; each item starts in
 *       its nearest seed's cluster by D² (the earlier seed of equal ones).
 *       A seeding takes 1 + (k - 1) * (2 + floor(ln k)) uniforms from the
 *       generator CLibSetrandomstate sets, one seeding per pass (passes
 *       below 1 make one);
 *   'c' the host's centroids (centroids, centroid_mask: the shape of
 *       CLibGetclustercentroids's output for this transpose; only read):
 *       each item starts in the cluster of its nearest centroid (the first
 *       of equally near ones; a NaN distance loses to any number); one
 *       pass, whatever passes says, and nothing is drawn.
 * single_moves: nonzero to end every pass, once its alternation has
 *   stopped, with single-item moves (Hartigan and Wong 1979): items are
 *   swept in ascending order, each moved to the cluster where the move
 *   lowers the total most, n_b/(n_b+1) d(i,b) < n_a/(n_a-1) d(i,a) (by more
 *   than 2^-30 of the latter), the two means updated at once, until a sweep
 *   moves nothing; the pass's total is then every item's distance to its
 *   cluster's mean, added in item order.  Only for method 'a' with 'e'
 *   (or another measure of squared distances) and every value present;
 *   elsewhere it changes nothing.  0 leaves each pass as CLibKcluster's
 *   passes end.
 * centroids, centroid_mask may be null for 'a' and 'p'.  When a start
 * leaves a cluster empty (seeds or centroids no item is nearest to), each
 * empty cluster in ascending order takes the item farthest from its start
 * among the clusters of two or more items (the first of equally far).
 * cluster_ids: item_count ints, out (in too for 'a' with passes 0): the
 * best partition found, cluster numbers 0 .. cluster_count-1.
 * *error: out, the sum of the distances of items to their centroids, as
 * CLibKcluster reports it.
 * Results are the same bits for any thread count.
 * Returns: nothing; the outcome is *found: the passes that reached the
 * returned partition (>= 1); 0 for a method other than 'a' or 'm', an
 * unknown metric or start code, cluster_count < 1, fewer items than
 * clusters, 'a' with passes 0 and a cluster number out of range, or 'c'
 * with null centroids or a centroid that has no value present (data, mask,
 * cluster_ids and *error untouched); -1 when memory ran out (cluster_ids
 * and *error untouched). */
LACUNA_API void CLibKclusterstart(int cluster_count, int rows, int columns,
                                  double **data, int **mask, double *weights,
                                  int transpose, int passes, char method,
                                  char metric, char start, int single_moves,
                                  double **centroids, int **centroid_mask,
                                  int *cluster_ids,
                                  AdjustOptions *row_adjust,
                                  AdjustOptions *column_adjust, double *error,
                                  int *found);

/* The nearest of cluster_count centroids to each item, under any metric
 * code the 1.2 exports take, with missing values; data and mask are not
 * adjusted.
 * weights: feature_count doubles.
 * centroids, centroid_mask: the shape of CLibGetclustercentroids's output
 * for this transpose (cluster_count rows of feature_count values when
 * transpose is 0, feature_count rows of cluster_count otherwise); only read.
 * cluster_ids: item_count ints, out: the centroid of least distance (the
 * first of equal ones; a NaN distance loses to any number, and an item
 * whose distances are all NaN gets 0).
 * distances: item_count doubles, out: that distance, bit for bit
 * CLibCentroiddistances's entry.
 * Results are the same bits for any thread count.
 * Returns: 1 when written; 0 for an unknown metric, cluster_count < 1,
 * feature_count < 1 or a centroid with no value present; -1 when memory
 * ran out (nothing written in either case). */
LACUNA_API int CLibNearestcentroids(int rows, int columns, double **data,
                                    int **mask, double *weights, int transpose,
                                    char metric, int cluster_count,
                                    double **centroids, int **centroid_mask,
                                    int *cluster_ids, double *distances);

/* The distance of every item to every centroid: distances[i][j] (item_count
 * row pointers to cluster_count doubles, out) is the measure of item i
 * against centroid j, item first.  Arguments and checks as for
 * CLibNearestcentroids; the same bits for any thread count.
 * Returns: 1 when written; 0 for bad input, -1 when memory ran out
 * (nothing written in either case). */
LACUNA_API int CLibCentroiddistances(int rows, int columns, double **data,
                                     int **mask, double *weights,
                                     int transpose, char metric,
                                     int cluster_count, double **centroids,
                                     int **centroid_mask, double **distances);

/* One step of Lloyd's iteration over a block of items, for hosts that
 * split the items into blocks and form the centroids from every block's
 * sums: each item's nearest centroid and its distance, and for every
 * cluster the sums of its members' present values, their present counts
 * and its member count, in one pass over the block.  Arguments and checks
 * as for CLibNearestcentroids; data and mask are not adjusted.
 * current_ids: null, or item_count cluster numbers in 0 .. cluster_count-1
 *   (only read; may be cluster_ids itself).
 * cluster_ids: item_count ints, out.  With current_ids null, bit for bit
 *   CLibNearestcentroids's; otherwise the rule of CLibKcluster's steps:
 *   item i keeps current_ids[i] unless a centroid is strictly nearer, and
 *   then takes the first of the nearest (ordered comparisons: a NaN
 *   distance never wins, and an item whose own distance is NaN stays).
 * distances: item_count doubles, out: the distance to cluster_ids[i].
 * sums, present_counts: the shape of CLibGetclustercentroids's output for
 *   this transpose (cluster c's feature f at [c][f] when transpose is 0, at
 *   [f][c] otherwise), out: the sum of the present values of c's members
 *   in feature f, from +0 and in ascending item order, and how many values
 *   it holds (0 and 0 where none).
 * member_counts: cluster_count ints, out.
 * Results are the same bits for any thread count (threads measure the
 * items; the sums are always added in item order).
 * Returns: 1 when written; 0 for an unknown metric, cluster_count < 1,
 * feature_count < 1, a centroid with no value present or a current id out
 * of range; -1 when memory ran out (nothing written in either case). */
LACUNA_API int CLibNearestcentroidsums(int rows, int columns, double **data,
                                       int **mask, double *weights,
                                       int transpose, char metric,
                                       int cluster_count, double **centroids,
                                       int **centroid_mask,
                                       const int *current_ids,
                                       int *cluster_ids, double *distances,
                                       double **sums, int **present_counts,
                                       int *member_counts);

/* -- 1.2: k-medoids by PAM -- */

/* k-medoids by PAM (Kaufman & Rousseeuw 1990) on the distance matrix of
 * the data (built once per call, as CLibGetdistancematrix builds it): a
 * start, then SWAP, which swaps a medoid for another item while the best
 * such swap lowers the total, so that no single swap lowers it at the end.
 * metric: one of the library's measure codes; any other code is refused.
 * start: 'b' BUILD, deterministic: the medoids chosen one by one, each the
 * item that gives the lowest total with those chosen before (ties to the
 * lowest item number); passes is then not read.  'r': `passes` (>= 1)
 * starts from k distinct items drawn from the generator that
 * CLibSetrandomstate sets, each followed by SWAP; the first with the
 * lowest total is returned.  Any other code is refused.
 * Swaps: the lowest change of the total wins, ties to the lowest incoming
 * item, then the lowest outgoing medoid.
 * weights: feature_count doubles.
 * medoids: cluster_count ints, out: the medoids' item numbers, ascending.
 * cluster_ids: item_count ints, out: the cluster number j of each item,
 * the items nearest to medoids[j] (equal distances to the lowest j; a
 * medoid always in its own cluster).
 * *error: out, the total distance of the items to their medoid, summed in
 * item order.  *found: out, 1 for BUILD; for random starts the number of
 * starts that ended at the returned medoids.
 * Threads (CLibSetthreads) change no bit of the results.
 * Returns: 1 when written; 0 for an unknown metric or start code, fewer
 * than two items, cluster_count outside 1 .. item_count, or passes < 1
 * with start 'r' (checked first: nothing is written, the data is not
 * adjusted); -1 when memory ran out (data and mask adjusted, outputs
 * untouched). */
LACUNA_API int CLibPam(int cluster_count, int rows, int columns,
                       double **data, int **mask, double *weights,
                       int transpose, char metric, char start, int passes,
                       AdjustOptions *row_adjust,
                       AdjustOptions *column_adjust, int *medoids,
                       int *cluster_ids, double *error, int *found);

/* PAM on a host's distance matrix, with every rule of CLibPam: for the
 * matrix of CLibGetdistancematrix it gives CLibPam's results bit for bit.
 * distances: item_count row pointers, the ragged lower triangle of
 * CLibGetdistancematrix (row i holds i doubles, row 0 unused); only read.
 * Returns: 1 when written; 0 for an unknown start code, fewer than two
 * items, cluster_count outside 1 .. item_count, or passes < 1 with start
 * 'r'; -1 when memory ran out.  On 0 and -1 nothing is written. */
LACUNA_API int CLibPamfromdistances(int cluster_count, int item_count,
                                    double **distances, char start,
                                    int passes, int *medoids,
                                    int *cluster_ids, double *error,
                                    int *found);

/* -- 1.2: linkages and leaf order -- */

/* Hierarchical clustering under any of these linkage methods:
 *   's' single, 'm' complete, 'a' average (UPGMA), 'q' weighted (WPGMA,
 *   R's "mcquitty"), 'c' centroid (UPGMC), 'd' median (WPGMC), 'w' Ward
 *   (scipy's "ward", R's "ward.D2"), and R's forms of the updates applied
 *   to the distances as they are: 'W' (R's "ward.D"), 'C' (R's
 *   "centroid"), 'D' (R's "median").
 * From a distance matrix (CLibLinkagetreefromdistances) the joined
 * cluster's distances follow the Lance-Williams updates; for 'c', 'd' and
 * 'w' on the squared distances, the heights being the square roots of the
 * joins' values (scipy's linkage on Euclidean distances).  From data
 * (CLibLinkagetree) 's' computes distances as it goes (memory O(N)); 'm',
 * 'a', 'q', 'W', 'C', 'D' run on the items' distance matrix under metric;
 * 'c', 'd' and 'w' keep one profile per cluster instead of a matrix
 * (memory O(N F)): per feature the mean of the members' present values
 * ('c', 'w'), or the midpoint of the two parts' profiles where both are
 * present and the one present value otherwise ('d'); a feature missing in
 * every member stays missing.  The height of
 * a join is metric between the two profiles (the part with the smaller
 * item first), for 'w' times sqrt(2 n_x n_y / (n_x + n_y)) with the parts'
 * item counts.  With complete data and the Euclidean measure the heights
 * are scipy's for the same data.
 * Joins and ties: on a matrix (from a host, or the items' matrix for 'm',
 * 'a', 'q', 'W', 'C', 'D') every join is of the closest pair, equal
 * distances going to the first in CLibTreefromdistances's order (the
 * active clusters' row-major triangle, the joined cluster in the lower
 * slot, the last slot moved into the freed one), and nodes stand in the
 * order of the joins: the trees of CLibTreefromdistances for 'm' and 'a',
 * up to the order of each node's children.  'c', 'd' and 'w' from data
 * join the closest pair too, equal distances going to the pair whose
 * smaller item is least, then whose other part's smallest item is least;
 * their nodes stand in the order of the joins, for 'w' sorted by height
 * (equal heights in join order).  Centroid and median nodes may lie below
 * an earlier one.  Single linkage's nodes are those of
 * CLibTreefromdistances.  A NaN distance is taken after every number.
 * The host's thread setting splits the work; the tree is the same for any
 * count.
 * metric: a code of the 1.2 measures; weights: feature_count doubles.
 * children: item_count-1 row pointers to rows of 2 ints, out: (left,
 * right) of node k, items 0 .. N-1, the node at index k numbered -(k+1),
 * as for CLibHierarchicalTree.  Except for 's', left is the part that
 * holds the smaller item.
 * heights: item_count-1 doubles, out: the height of each node.
 * data and mask are adjusted first, as for CLibHierarchicalTree, unless a
 * code is refused.
 * Returns: 1 when the tree was built; 0 for fewer than two items or an
 * unknown metric or method code; -1 when memory ran out (children and
 * heights untouched unless 1). */
LACUNA_API int CLibLinkagetree(int rows, int columns, double **data,
                               int **mask, double *weights, char metric,
                               char method, int transpose,
                               AdjustOptions *row_adjust,
                               AdjustOptions *column_adjust, int **children,
                               double *heights);

/* The same linkages of a host's distance matrix: the ragged lower
 * triangle of CLibGetdistancematrix (row i holds i doubles, row 0 unused),
 * only read.  children and heights as for CLibLinkagetree.
 * Returns: 1, 0 (fewer than two items, unknown method) or -1 (memory) as
 * for CLibLinkagetree. */
LACUNA_API int CLibLinkagetreefromdistances(int item_count, double **distances,
                                            char method, int **children,
                                            double *heights);

/* The same linkages of a host's condensed distance vector: the
 * item_count (item_count - 1) / 2 distances of the pairs i < j in scipy's
 * order, the pair (i, j) at i N - i (i + 1) / 2 + j - i - 1 (as
 * CLibGetcondenseddistances writes them), only read.  For the same
 * distances the tree of CLibLinkagetreefromdistances, bit for bit, from
 * one working copy of the matrix (none for 's').  children and heights as
 * for CLibLinkagetree.
 * Returns: 1, 0 (fewer than two items, unknown method) or -1 (memory) as
 * for CLibLinkagetree. */
LACUNA_API int CLibLinkagetreefromcondensed(int item_count, const double *distances,
                                            char method, int **children,
                                            double *heights);

/* Optimal leaf ordering (Bar-Joseph, Gifford and Jaakkola 2001): flips the
 * children of the nodes of a tree so that the sum of the distances between
 * neighbouring leaves, in the order that draws each node's left child
 * first, is the least of all 2^(N-1) orders the tree allows.  Among orders
 * of equal cost, the root keeps its order and the first leaves in the
 * tree's own order are taken.  O(N^3) time, N^2 doubles of memory.
 * distances: ragged lower triangle over item_count items, only read.
 * children: item_count-1 rows of 2 ints, in: a tree as CLibLinkagetree
 * writes it; out: the same nodes, some with their children swapped.
 * Returns: 1 when reordered; 0 for fewer than two items or rows that do
 * not form a tree (every child an item or an earlier node, each used
 * once); -1 when memory ran out (children untouched unless 1). */
LACUNA_API int CLibOptimalleaforder(int item_count, double **distances,
                                    int **children);

/* -- 1.2: validity indices -- */

/* Silhouette widths (Rousseeuw 1987) of a partition, from the data as
 * given (no adjustment).  For item i of cluster A, a = the mean distance to
 * the other members of A, b = the smallest mean distance to the members of
 * another non-empty cluster, and widths[i] = (b - a) / max(a, b); 0 when A
 * has no other member or a = b = 0 (scikit-learn's silhouette_samples).
 * The distance between items i > j is the measure with i first, as in
 * CLibGetdistancematrix.  Every sum takes its distances in one order fixed
 * by the item and cluster counts: the items are cut in blocks of
 * 8 * cluster_count (at least 128, at most 1024), and an item's sum adds
 * the items of its own block and of the blocks before it in ascending
 * order, then each later block's own sum.  So the widths are bit for bit
 * CLibSilhouettefromdistances' on that matrix, for any thread count
 * (CLibSetthreads), and each distance is computed once.
 * weights: feature_count doubles.  metric: one of the measure codes;
 * another code is refused.  cluster_ids: item_count ints in
 * 0 .. cluster_count-1.  widths: item_count doubles, out.  neighbors:
 * item_count ints, out: each item's nearest other non-empty cluster (the
 * first of the smallest mean distance, the one that gives b; also for an
 * item alone in its cluster), or null when not wanted.
 * Returns: 1 when written; 0 for fewer than two items, an unknown metric,
 * a cluster number out of range or fewer than two non-empty clusters; -1
 * when memory ran out (nothing written when not 1). */
LACUNA_API int CLibSilhouette(int rows, int columns, double **data, int **mask,
                              double *weights, char metric, int transpose,
                              int cluster_count, int *cluster_ids,
                              double *widths, int *neighbors);

/* The same from a host's distance matrix: item_count row pointers, the
 * ragged lower triangle of CLibGetdistancematrix (row i holds i doubles,
 * row 0 unused); only read.
 * Returns: as CLibSilhouette (no metric to refuse). */
LACUNA_API int CLibSilhouettefromdistances(int item_count, double **distances,
                                           int cluster_count, int *cluster_ids,
                                           double *widths, int *neighbors);

/* -- 1.2: distances -- */

/* The measures of scipy and R's dist, accepted by the 1.2 exports as
 * metric codes beside the eight: with W the total of the feature weights
 * and Wshared the total over the features two items share,
 *   'E' Euclidean:          sqrt(W / Wshared * sum_shared w (x - y)^2)
 *   'q' squared Euclidean:  W / Wshared * sum_shared w (x - y)^2
 *   'B' city-block:         W / Wshared * sum_shared w |x - y|
 * the sums in ascending feature order, W / Wshared taken first (exactly 1
 * when every feature is shared).  On complete data they are scipy's
 * euclidean, sqeuclidean and cityblock (weighted: scipy's with w); with
 * unit weights and missing values, R dist's rule for them (the sum over
 * the shared features times F / shared), which is also scikit-learn's
 * nan_euclidean_distances.  Items that share no weight are at distance 0
 * (R gives NA).  'e' and 'q' are squared distances. */

/* All pairwise distances of the (adjusted) items in scipy's condensed
 * order, for any 1.2 metric code.
 * weights: feature_count doubles.
 * distances: item_count * (item_count - 1) / 2 doubles, out: the pair of
 * items i < j at i * (2 * item_count - i - 1) / 2 + (j - i - 1), the
 * measure taken with j as its first item: bit for bit the
 * distances[j][i] of CLibGetdistancematrix for its eight codes.  Split
 * over the threads of CLibSetthreads, with the same bits for any count.
 * Returns: 1 when written; 0 for an unknown metric code (nothing
 * adjusted) or fewer than two items; -1 when memory ran out.  Nothing is
 * written unless 1. */
LACUNA_API int CLibGetcondenseddistances(int rows, int columns, double **data,
                                         int **mask, double *weights,
                                         char metric, int transpose,
                                         AdjustOptions *row_adjust,
                                         AdjustOptions *column_adjust,
                                         double *distances);

/* -- 1.2: principal components with missing values -- */

/* Principal components of a matrix with missing values, by iterative PCA.
 * The holes start at their column's mean of the present values; then, in
 * every iteration, the filled matrix is centred on its column means (when
 * center is 1; center 0 decomposes it as it stands), decomposed exactly as
 * CLibPca decomposes it, and every hole refilled with the centred matrix's
 * fit on the first component_count components plus the column mean, until
 * the sum of the refill's squared changes is at most tolerance times the
 * centred matrix's sum of squares.
 * method 'r': regularised iterative PCA (Josse & Husson 2012): the fit
 * shrinks each singular value d to d (1 - max(rows, columns) s2 / d^2), not
 * below 0, where s2 is the discarded components' sum of squares over its
 * degrees of freedom (rows*columns, less columns when centred, less
 * k*(rows + columns - k)); it keeps noise out of the filled values.
 * method 'e': the same without shrinking, the EM algorithm for PCA.
 * data, mask: rows x columns; only read.  Present values must be finite,
 * every column needs one; rows may have none.
 * component_count k: 1 .. min(rows, columns).  tolerance >= 0;
 * iteration_limit >= 1 (1 gives the decomposition of the mean-filled
 * matrix).
 * Out, for the last matrix decomposed:
 *  scores: rows x k, row i's coordinates on the components;
 *  components: k x columns, unit vectors, the largest first;
 *  singular_values, explained_variance: k each, the singular values of the
 *   centred matrix and their squares over rows - 1 (over 1 for one row);
 *  column_means: columns doubles (zeros when center is 0);
 *  completed: rows x columns, the present values and the filled holes;
 *  *iterations: the decompositions made.
 * Without holes the outputs are the first k of CLibPca's on the centred
 * data (column means summed in row order), bit for bit, after one
 * iteration.  The same bits for any thread count.
 * Returns: 1 when the holes settled within iteration_limit; 0 when they
 * had not (the outputs hold the last iterate); -1 when memory ran out, -2
 * for arguments outside the rules above or an unknown method, -3 when the
 * decomposition failed (values beyond about 1e154), nothing written for
 * -1, -2 and -3. */
LACUNA_API int CLibIterativePca(int rows, int columns, double **data,
                                int **mask, int component_count, char method,
                                int center, double tolerance,
                                int iteration_limit, double **scores,
                                double **components, double *singular_values,
                                double *explained_variance,
                                double *column_means, double **completed,
                                int *iterations);

#ifdef __cplusplus
}
#endif

#endif /* LACUNA_H */
