// Calls of the exports on arbitrary (hostile) arguments, each followed
// by checks of what must hold for any input: the returned status is one the
// header documents and the one the arguments call for, numbers written are
// in range, trees use every child once, weights and similarities lie where
// they must, buffers promised untouched are untouched.  Memory does not run
// out here (that is the allocation-failure test's business).
//
// Each check returns an empty string when everything holds, else what broke.
// Used by the stress driver and by the fuzz targets.
#pragma once

#include <string>

#include "support/host_buffers.h"
#include "lacuna.h"

namespace reliability {

// A data matrix with its mask and the two adjustment records.
struct DataInput {
    DataInput(int rows, int columns) : rows(rows), columns(columns), data(rows, columns),
                                       mask(rows, columns) {}
    int rows;
    int columns;
    HostMatrix<double> data;
    HostMatrix<int> mask;
    AdjustOptions row_adjust{0, 0, 0, 0};
    AdjustOptions column_adjust{0, 0, 0, 0};

    int item_count(int transpose) const { return transpose == 0 ? rows : columns; }
    int feature_count(int transpose) const { return transpose == 0 ? columns : rows; }
    // Every present value finite and small enough that sums of squares of
    // a few dozen of them stay finite.
    bool moderate() const;
};

// The outputs of the last checked call (return value, every buffer written,
// the mask as adjusted; not the data, whose hidden entries are the host's),
// so a caller can compare two calls bit for bit.
extern Bytes last_outputs;

// Feature weights: finite, non-negative and not huge.
bool moderate_weights(const HostArray<double>& weights, int count);

std::string check_distancematrix(DataInput& in, HostArray<double>& weights, char metric,
                                 int transpose);

std::string check_calculate_weights(DataInput& in, HostArray<double>& weights, int transpose,
                                    char metric, double cutoff, double exponent);

std::string check_clustercentroids(DataInput& in, int cluster_count, HostArray<int>& ids,
                                   int transpose, char method);

std::string check_kcluster(DataInput& in, int cluster_count, HostArray<double>& weights,
                           int transpose, int passes, char method, char metric,
                           HostArray<int>& ids);

// CLibKclusterstart with start 'a', 'p', 'c' or a bad code; centroids and
// their mask in the data's orientation for 'c'.
std::string check_kclusterstart(DataInput& in, int cluster_count, HostArray<double>& weights,
                                int transpose, int passes, char method, char metric,
                                char start, int single_moves, HostMatrix<double>& centroids,
                                HostMatrix<int>& centroid_mask, HostArray<int>& ids);

// CLibNearestcentroids, CLibCentroiddistances and CLibNearestcentroidsums
// (without and with current clusters) on the same arguments: the same
// refusals, each nearest centroid the least entry of its row, the step's
// rule and its sums in item order.
std::string check_centroid_assignment(DataInput& in, HostArray<double>& weights, int transpose,
                                      char metric, int cluster_count,
                                      HostMatrix<double>& centroids,
                                      HostMatrix<int>& centroid_mask);

std::string check_kmedoids(DataInput& in, int cluster_count, HostArray<double>& weights,
                           int transpose, int passes, char metric, HostArray<int>& ids);

// distances: item_count rows, row i holding i values (row 0 unused).
std::string check_clustermedoids(int cluster_count, int item_count,
                                 HostMatrix<double>& distances, HostArray<int>& ids);

std::string check_clusterdistance(DataInput& in, HostArray<double>& weights,
                                  HostArray<int>& items1, int size1, HostArray<int>& items2,
                                  int size2, char metric, char method, int transpose);

// The shortest, average and longest distances of one pair of groups, on
// data that is not adjusted, must come in that order.
std::string check_clusterdistance_order(DataInput& in, HostArray<double>& weights,
                                        HostArray<int>& items1, int size1,
                                        HostArray<int>& items2, int size2, char metric,
                                        int transpose);

std::string check_hierarchical(DataInput& in, HostArray<double>& weights, char metric,
                               char method, int transpose, int calc_weights, double cutoff,
                               double exponent);

std::string check_somcluster(DataInput& in, HostArray<double>& weights, int transpose,
                             int grid_x, int grid_y, double tau, int iterations, char metric,
                             bool null_cell_data, bool null_cell_ids);

// Only data is read (no mask, no adjustment).
std::string check_pca(DataInput& in);

// The 1.2 exports.

std::string check_iterative_pca(DataInput& in, int component_count, char method, int center,
                                double tolerance, int iteration_limit);

// The 1.1 exports.

// The tree as built: its tables against build_tree and against
// CLibHierarchicalCluster on the adjusted data.
std::string check_hierarchical_tree(DataInput& in, HostArray<double>& weights, char metric,
                                    char method, int transpose);

// The matrix against the measure pair by pair; with `tree_method` one of
// 's', 'm', 'a', also the tree of the matrix against the tree of the data.
std::string check_getdistancematrix(DataInput& in, HostArray<double>& weights, char metric,
                                    int transpose, char tree_method);

// The 1.2 condensed distances: refused codes leave data and output alone;
// otherwise every pair against the measure, the later item first.
std::string check_getcondenseddistances(DataInput& in, HostArray<double>& weights, char metric,
                                        int transpose);

// Any host matrix (item_count may be anything; the triangle holds
// max(item_count, 0) rows): status, untouched tables on refusal, the
// matrix only read, a well-formed tree, the linkage's order properties.
std::string check_tree_from_distances(int item_count, HostTriangle& distances, char method);

// The 1.2 tree exports.

// Any host matrix: status (1, or 0 with the tables untouched), the matrix
// only read, a well-formed tree, the reducible linkages monotone and single
// linkage's heights the spanning tree's; then the optimal leaf order of
// the tree: the same joins, a leaf order no dearer.
std::string check_linkage_tree_from_distances(int item_count, HostTriangle& distances,
                                              char method);

// The same distances in scipy's condensed order: status, the vector only
// read, and the tree of CLibLinkagetreefromdistances bit for bit.
std::string check_linkage_tree_from_condensed(int item_count, const HostTriangle& distances,
                                              char method);

// Any data: status, weights only read, a well-formed tree; for the
// linkages that run on the distance matrix, the tree of
// CLibLinkagetreefromdistances on the matrix of the adjusted data.
std::string check_linkage_tree(DataInput& in, HostArray<double>& weights, char metric,
                               char method, int transpose);

std::string check_kmedoids_from_distances(int cluster_count, int item_count,
                                          HostTriangle& distances, int passes,
                                          HostArray<int>& ids);

// The 1.2 exports.

// PAM from data: refusals write nothing and leave the data alone; a
// solution is CLibPamfromdistances's on the adjusted data's matrix.
std::string check_pam(DataInput& in, int cluster_count, HostArray<double>& weights, int transpose,
                      char metric, char start, int passes);

// PAM on any host matrix: status, untouched outputs on refusal, the matrix
// only read, a well-formed solution, and with ordinary distances the
// nearest-medoid rule, the total and (small inputs) no improving swap.
std::string check_pam_from_distances(int cluster_count, int item_count, HostTriangle& distances,
                                     char start, int passes);

// Silhouette widths on any data and cluster numbers: the status the
// arguments call for, nothing written on refusal, the data only read, and
// bit for bit the widths of the library's own distance matrix.
std::string check_silhouette(DataInput& in, HostArray<double>& weights, char metric,
                             int transpose, int cluster_count, HostArray<int>& ids);

}  // namespace reliability
