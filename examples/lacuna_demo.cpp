// Demo host: loads the bundled data sets and runs every analysis of
// liblacuna on them, as an application linking the shared library would.
// It fixes the random state first, so its output is the same on every run.
//
//   lacuna_demo [data directory]
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lacuna.h"
#include "tsv_table.h"

namespace {

AdjustOptions no_adjustment() { return AdjustOptions{0, 0, 0, 0}; }

void heading(const char* title) { std::printf("\n== %s ==\n", title); }

bool load(const std::string& dir, const char* name, TsvTable& table) {
    if (read_tsv(dir + "/" + name, table)) return true;
    std::fprintf(stderr, "cannot read %s/%s\n", dir.c_str(), name);
    return false;
}

// Counts of (cluster, label) pairs, one line per cluster.
void print_crosstab(const std::vector<int>& clusters,
                    const std::vector<std::string>& labels) {
    std::map<int, std::map<std::string, int>> table;
    // Stops at the shorter list, so too few labels give smaller counts and no read past the end.
    for (std::size_t i = 0; i < clusters.size() && i < labels.size(); ++i)
        ++table[clusters[i]][labels[i]];
    for (const auto& [cluster, counts] : table) {
        std::printf("  cluster %3d:", cluster);
        for (const auto& [label, n] : counts) std::printf("  %s %d", label.c_str(), n);
        std::printf("\n");
    }
}

// A host's ragged lower triangle: row i holds the distances of item i to
// items 0 .. i-1; row 0 holds nothing.
struct Triangle {
    // Takes each row's pointer only after the row has its final size, since a resize could move
    // the buffer. The pointers refer to this object's own storage, so a copied Triangle would
    // still hand out the rows of the original.
    explicit Triangle(int n) : storage(n) {
        for (int i = 0; i < n; ++i) {
            storage[i].resize(i);
            rows.push_back(i == 0 ? nullptr : storage[i].data());
        }
    }
    // Symmetric lookup: at(2, 5) and at(5, 2) both read storage[5][2]. The two numbers must
    // differ, since the diagonal isn't stored: row 5 ends at index 4.
    double at(int a, int b) const { return a > b ? storage[a][b] : storage[b][a]; }
    std::vector<std::vector<double>> storage;
    std::vector<double*> rows;
};

// Calls the library twice on the same input: the first result only tells whether the matrix could
// be built, the second call writes the distances into the rows of the Triangle, which are then
// scanned for the nearest and farthest pair.
void demo_distance_matrix(TsvTable& votes) {
    heading("Distance matrix (votes by state, Pearson, with missing values)");
    auto data = votes.data_pointers();
    auto mask = votes.mask_pointers();
    std::vector<double> weights(votes.columns(), 1.0);
    AdjustOptions none = no_adjustment();
    int ok = CLibDistancematrix(votes.rows(), votes.columns(), data.data(), mask.data(),
                                weights.data(), 'c', 0, &none, &none);
    std::printf("  %d states x %d elections, %d missing values: matrix %s\n",
                votes.rows(), votes.columns(), votes.missing_count(),
                ok == 1 ? "built" : "NOT built");
    Triangle d(votes.rows());
    if (CLibGetdistancematrix(votes.rows(), votes.columns(), data.data(), mask.data(),
                              weights.data(), 'c', 0, &none, &none, d.rows.data()) != 1) {
        std::printf("  no matrix handed out\n");
        return;
    }
    // Both searches start from the pair (1, 0), the first entry of the triangle, so the table
    // needs at least two rows. The strict comparisons keep the first pair met among equals.
    int closest_a = 1, closest_b = 0, farthest_a = 1, farthest_b = 0;
    for (int i = 1; i < votes.rows(); ++i) {
        for (int j = 0; j < i; ++j) {
            if (d.storage[i][j] < d.at(closest_a, closest_b)) closest_a = i, closest_b = j;
            if (d.storage[i][j] > d.at(farthest_a, farthest_b)) farthest_a = i, farthest_b = j;
        }
    }
    std::printf("  most alike:   %s and %s (1 - r = %.4f)\n", votes.row_names[closest_a].c_str(),
                votes.row_names[closest_b].c_str(), d.at(closest_a, closest_b));
    std::printf("  least alike:  %s and %s (1 - r = %.4f)\n", votes.row_names[farthest_a].c_str(),
                votes.row_names[farthest_b].c_str(), d.at(farthest_a, farthest_b));
}

// Clusters the flowers, then passes the resulting assignment back to the library for the centroids
// and for the distances between two of the clusters.
std::vector<int> demo_kmeans(TsvTable iris, const std::vector<std::string>& labels) {
    heading("k-means, 3 clusters, 20 passes (iris, Euclidean)");
    auto data = iris.data_pointers();
    auto mask = iris.mask_pointers();
    std::vector<double> weights(iris.columns(), 1.0);
    std::vector<int> clusters(iris.rows(), 0);
    AdjustOptions none = no_adjustment();
    double error = 0.0;
    int found = 0;
    CLibKcluster(3, iris.rows(), iris.columns(), data.data(), mask.data(), weights.data(), 0,
                 20, 'a', 'e', clusters.data(), &none, &none, &error, &found);
    std::printf("  error %.6f, found by %d of 20 passes\n", error, found);
    print_crosstab(clusters, labels);

    // The library takes arrays of row pointers, so each row is a vector of its own, and none is
    // resized once its pointer is taken.
    std::vector<std::vector<double>> centroid_rows(3, std::vector<double>(iris.columns()));
    std::vector<std::vector<int>> centroid_mask_rows(3, std::vector<int>(iris.columns()));
    std::vector<double*> centroids;
    std::vector<int*> centroid_mask;
    for (int k = 0; k < 3; ++k) {
        centroids.push_back(centroid_rows[k].data());
        centroid_mask.push_back(centroid_mask_rows[k].data());
    }
    if (CLibGetclustercentroids(3, iris.rows(), iris.columns(), data.data(), mask.data(),
                                clusters.data(), centroids.data(), centroid_mask.data(), 0,
                                'a', &none, &none) == 1) {
        std::printf("  mean centroids:\n");
        for (int k = 0; k < 3; ++k) {
            std::printf("    %d:", k);
            for (double v : centroid_rows[k]) std::printf(" %7.3f", v);
            std::printf("\n");
        }
    }

    // Item numbers of clusters 0 and 1, the form in which CLibClusterdistance takes its two
    // groups; cluster 2 is left out.
    std::vector<int> first, second;
    for (int i = 0; i < iris.rows(); ++i) {
        if (clusters[i] == 0) first.push_back(i);
        if (clusters[i] == 1) second.push_back(i);
    }
    if (!first.empty() && !second.empty()) {
        const char* names[] = {"mean centroids", "median centroids", "shortest", "longest",
                               "average"};
        // Runs parallel to names: methods[m] is the code whose result is printed under names[m],
        // so a new entry must go into both arrays and the loop bound.
        const char methods[] = {'a', 'm', 's', 'x', 'v'};
        std::printf("  distance between clusters 0 and 1:\n");
        for (int m = 0; m < 5; ++m) {
            double d = CLibClusterdistance(iris.rows(), iris.columns(), data.data(),
                                           mask.data(), weights.data(),
                                           static_cast<int>(first.size()),
                                           static_cast<int>(second.size()), first.data(),
                                           second.data(), 'e', methods[m], 0, &none, &none);
            std::printf("    %-17s %.6f\n", names[m], d);
        }
    }
    return clusters;
}

// Runs the clustering from the data, then again from a ready distance matrix, and compares the
// two. medoid_of gives each flower the item number of its medoid, while numbers gives the cluster
// number used in the crosstab.
void demo_kmedoids(TsvTable iris, const std::vector<std::string>& labels) {
    heading("k-medoids, 3 clusters, 20 passes (iris, city-block)");
    auto data = iris.data_pointers();
    auto mask = iris.mask_pointers();
    std::vector<double> weights(iris.columns(), 1.0);
    std::vector<int> medoid_of(iris.rows(), 0), numbers(iris.rows(), 0);
    AdjustOptions none = no_adjustment();
    double error = 0.0;
    int found = 0;
    int start_state1 = 0, start_state2 = 0;
    // Must be read before the clustering, which draws random numbers; the second run below starts
    // from these two values.
    CLibGetrandomstate(&start_state1, &start_state2);
    int ran = CLibKmedoids(3, iris.rows(), iris.columns(), data.data(), mask.data(),
                           weights.data(), 0, 20, 'b', medoid_of.data(), numbers.data(),
                           &none, &none, &error, &found);
    if (ran != 1) {
        std::printf("  no distance matrix\n");
        return;
    }
    std::map<int, int> sizes;
    for (int m : medoid_of) ++sizes[m];
    std::printf("  error %.6f, found by %d of 20 passes\n", error, found);
    for (const auto& [medoid, size] : sizes)
        std::printf("  medoid flower %3d (%s): %d flowers\n", medoid + 1,
                    labels.size() > static_cast<std::size_t>(medoid) ? labels[medoid].c_str() : "?",
                    size);
    print_crosstab(numbers, labels);

    // The same clustering from the matrix a host already holds: with the
    // random state the data-driven call started from, the same medoids.
    Triangle d(iris.rows());
    CLibGetdistancematrix(iris.rows(), iris.columns(), data.data(), mask.data(), weights.data(),
                          'b', 0, &none, &none, d.rows.data());
    std::vector<int> again(iris.rows(), 0), again_numbers(iris.rows(), 0);
    double again_error = 0.0;
    int again_found = 0;
    // Put back just before the second run, so that its 20 passes make the same random choices as
    // the first. Without this they could end with other medoids or another count.
    CLibSetrandomstate(start_state1, start_state2);
    CLibKmedoidsfromdistances(3, iris.rows(), d.rows.data(), 20, again.data(),
                              again_numbers.data(), &again_error, &again_found);
    // The comparison is exact, with no tolerance on the error, so even a difference in rounding
    // would be reported as other medoids.
    std::printf("  from the distance matrix: error %.6f, found by %d of 20 passes, %s\n",
                again_error, again_found,
                again == medoid_of && again_error == error ? "the same medoids" : "OTHER medoids");
}

// Names of the members of a tree node (items 0 .. n-1; node k is -(k+1)).
void collect_members(const std::vector<std::vector<int>>& children, int child,
                     std::vector<int>& members) {
    // A non-negative child is an item and ends the recursion. A negative one is a node in row
    // -child - 1: -3 leads to children[2]. Members are appended, so the caller passes an empty
    // vector to get this subtree alone.
    if (child >= 0) {
        members.push_back(child);
        return;
    }
    collect_members(children, children[-child - 1][0], members);
    collect_members(children, children[-child - 1][1], members);
}

// An item gives its name; a node gives its number counted from 1. Child -3 becomes "node 3", which
// matches the k + 1 that the join list prints for row 2.
std::string describe(const std::vector<std::vector<int>>& children,
                     const std::vector<std::string>& names, int child) {
    if (child >= 0) return names[child];
    std::vector<int> members;
    collect_members(children, child, members);
    return "node " + std::to_string(-child) + " (" + std::to_string(members.size()) +
           " states)";
}

// Builds one tree and uses it three ways: lists its first and last joins, cuts it into groups, and
// checks its joins against the older table. n items give n - 1 joins, so the root is row n - 2.
void demo_hierarchical(TsvTable votes) {
    heading("Hierarchical clustering (votes by state, average linkage, Pearson)");
    // Copied before the first library call, so the second clustering starts from the table as
    // passed in, whatever that call does to its arrays.
    TsvTable for_links = votes;
    auto data = votes.data_pointers();
    auto mask = votes.mask_pointers();
    const int n = votes.rows();
    std::vector<double> weights(votes.columns(), 1.0);
    std::vector<std::vector<int>> children(n - 1, std::vector<int>(2, 0));
    std::vector<int*> child_rows;
    for (auto& r : children) child_rows.push_back(r.data());
    std::vector<double> distances(n - 1, 0.0);
    AdjustOptions none = no_adjustment();
    if (CLibHierarchicalTree(n, votes.columns(), data.data(), mask.data(), weights.data(), 'c',
                             'a', 0, &none, &none, child_rows.data(), distances.data()) != 1) {
        std::printf("  no tree\n");
        return;
    }
    // The tree as built names a state by its number and a node k by -(k+1).
    std::printf("  the first five joins (distance = 1 - r):\n");
    for (int k = 0; k < n - 1 && k < 5; ++k)
        std::printf("    node %2d joins %s and %s at %.4f\n", k + 1,
                    describe(children, votes.row_names, children[k][0]).c_str(),
                    describe(children, votes.row_names, children[k][1]).c_str(), distances[k]);
    std::printf("  the last three joins:\n");
    // Goes backwards from the root. With 50 states the rows would be 48, 47 and 46, printed as
    // nodes 49, 48 and 47; the first condition ends the list early in a smaller tree.
    for (int k = n - 2; k >= 0 && k >= n - 4; --k)
        std::printf("    node %2d joins %s and %s at %.4f\n", k + 1,
                    describe(children, votes.row_names, children[k][0]).c_str(),
                    describe(children, votes.row_names, children[k][1]).c_str(), distances[k]);

    // Cut into four groups: undo the last three joins.
    std::printf("  cut into four groups:\n");
    // Splitting the root already gives two groups, and each turn of the loop replaces one group by
    // its two children, so two turns make four.
    std::vector<int> groups = {children[n - 2][0], children[n - 2][1]};
    for (int cut = 0; cut < 2; ++cut) {
        // Split the group made by the latest join.
        auto latest = std::min_element(groups.begin(), groups.end());
        // Later joins have more negative numbers, so the minimum is the latest join. If even the
        // minimum is an item, all groups are single states and nothing is left to split.
        if (*latest >= 0) break;
        // Read before the erase, which invalidates the iterator. A group numbered -48 is row 47.
        const int node = -*latest - 1;
        groups.erase(latest);
        groups.push_back(children[node][0]);
        groups.push_back(children[node][1]);
    }
    for (int group : groups) {
        std::vector<int> members;
        collect_members(children, group, members);
        std::sort(members.begin(), members.end());
        std::printf("    %2zu:", members.size());
        for (int m : members) std::printf(" %s", votes.row_names[m].c_str());
        std::printf("\n");
    }

    // The older table: the same joins, children by number only, and
    // similarities made monotone.
    auto link_data = for_links.data_pointers();
    auto link_mask = for_links.mask_pointers();
    std::vector<double> link_weights(std::max(n, votes.columns()), 1.0);
    std::vector<std::vector<int>> rows(n - 1, std::vector<int>(3, 0));
    std::vector<int*> links;
    for (auto& r : rows) links.push_back(r.data());
    std::vector<double> similarity(n - 1, 0.0);
    // Success is 0 here, whereas CLibHierarchicalTree signals it with 1.
    if (CLibHierarchicalCluster(n, votes.columns(), link_data.data(), link_mask.data(),
                                link_weights.data(), 'c', 'a', 0, &none, &none, 0, 0.0, 0.0,
                                links.data(), similarity.data()) == 0) {
        // Only columns 1 and 2 of a row are compared with the children. The absolute value drops
        // the sign that marks a node, so child -3 in the tree must appear as 3 here.
        bool same = true;
        for (int k = 0; k < n - 1; ++k)
            same = same && rows[k][1] == std::abs(children[k][0]) &&
                   rows[k][2] == std::abs(children[k][1]);
        std::printf("  CLibHierarchicalCluster: %s joins, root similarity %.4f\n",
                    same ? "the same" : "OTHER", similarity[n - 2]);
    }
}

void demo_weights(TsvTable iris) {
    heading("Item weights (iris, Euclidean, cutoff 0.5, exponent 1)");
    auto data = iris.data_pointers();
    auto mask = iris.mask_pointers();
    // One array serves both ways: it goes in with a weight per column and comes back with a weight
    // per flower, so it needs room for the larger of the two counts.
    std::vector<double> weights(std::max(iris.rows(), iris.columns()), 1.0);
    AdjustOptions none = no_adjustment();
    if (CLibCalculate_weights(iris.rows(), iris.columns(), data.data(), mask.data(),
                              weights.data(), 0, 'e', 0.5, 1.0, &none, &none) != 1) {
        std::printf("  failed\n");
        return;
    }
    // The start values suit weights between 0 and 1. The comparisons are strict, so the first
    // flower wins a tie, and flower 1 is named most crowded if no weight lies below 1.0.
    double lowest = 1.0, highest = 0.0;
    int lowest_item = 0, highest_item = 0;
    for (int i = 0; i < iris.rows(); ++i) {
        if (weights[i] < lowest) { lowest = weights[i]; lowest_item = i; }
        if (weights[i] > highest) { highest = weights[i]; highest_item = i; }
    }
    std::printf("  most crowded flower %d: weight %.4f; most isolated flower %d: weight %.4f\n",
                lowest_item + 1, lowest, highest_item + 1, highest);
}

// Copies the rows without a missing value, centres their columns and decomposes that copy, so the
// caller's table stays unchanged.
void demo_pca(const TsvTable& air) {
    heading("Principal components (air quality, complete rows, columns centred)");
    std::vector<std::vector<double>> complete;
    for (int i = 0; i < air.rows(); ++i) {
        bool all = true;
        for (int v : air.present[i]) all = all && v != 0;
        if (all) complete.push_back(air.values[i]);
    }
    const int rows = static_cast<int>(complete.size()), columns = air.columns();
    // Centring has to precede the decomposition: the squared singular values measure variance
    // about the mean only when each column's mean is zero.
    for (int c = 0; c < columns; ++c) {
        double sum = 0.0;
        for (const auto& r : complete) sum += r[c];
        const double mean = sum / rows;
        for (auto& r : complete) r[c] -= mean;
    }
    std::vector<double*> data;
    for (auto& r : complete) data.push_back(r.data());
    // There are at most min(rows, columns) components, so the square matrix is k by k. The
    // loadings loop reads `columns` entries from each of its rows, which requires at least as many
    // complete rows as columns.
    const int k = std::min(rows, columns);
    std::vector<std::vector<double>> square(k, std::vector<double>(k));
    std::vector<double*> square_rows;
    for (auto& r : square) square_rows.push_back(r.data());
    std::vector<double> singular(k);
    int status = CLibPca(rows, columns, data.data(), square_rows.data(), singular.data());
    // Zero means success for this call too, unlike the matrix and tree calls that return 1.
    if (status != 0) {
        std::printf("  failed: %d\n", status);
        return;
    }
    // A component's share is its squared singular value over the sum of squares: singular values 3
    // and 1 would give 9 / 10 and 1 / 10, so 90% and 10%.
    double total = 0.0;
    for (double s : singular) total += s * s;
    std::printf("  %d complete rows of %d; explained variance:\n", rows, air.rows());
    for (int i = 0; i < k; ++i) {
        std::printf("    PC%d %6.2f%%  loadings:", i + 1, 100.0 * singular[i] * singular[i] / total);
        for (int c = 0; c < columns; ++c) std::printf(" %s %+.2f", air.column_names[c].c_str(), square[i][c]);
        std::printf("\n");
    }
}

void demo_som(TsvTable iris, const std::vector<std::string>& labels) {
    heading("Self-organising map, 3 x 2 cells (iris, columns normalised)");
    auto data = iris.data_pointers();
    auto mask = iris.mask_pointers();
    std::vector<double> weights(iris.columns(), 1.0);
    const int gx = 3, gy = 2;
    // One flat block holds the values of all cells, while the cell assignment below uses row
    // pointers, with two grid coordinates for each flower.
    std::vector<double> cells(static_cast<std::size_t>(gx) * gy * iris.columns(), 0.0);
    std::vector<std::vector<int>> ids(iris.rows(), std::vector<int>(2, -1));
    std::vector<int*> id_rows;
    for (auto& r : ids) id_rows.push_back(r.data());
    AdjustOptions none = no_adjustment();
    AdjustOptions columns_centred{0, 1, 0, 1};
    CLibSomcluster(iris.rows(), iris.columns(), data.data(), mask.data(), weights.data(), 0, gx,
                   gy, 0.02, 5000, 'e', cells.data(), id_rows.data(), &none, &columns_centred);
    // Keyed by coordinates, so cells print in order of the first and then the second number, and a
    // cell without flowers doesn't appear.
    std::map<std::pair<int, int>, std::map<std::string, int>> counts;
    for (int i = 0; i < iris.rows(); ++i) ++counts[{ids[i][0], ids[i][1]}][labels[i]];
    for (const auto& [cell, by_label] : counts) {
        int total = 0;
        for (const auto& [label, n] : by_label) total += n;
        std::printf("  cell (%d, %d): %3d flowers:", cell.first, cell.second, total);
        for (const auto& [label, n] : by_label) std::printf(" %s %d", label.c_str(), n);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "data";
    TsvTable iris, votes, air;
    // Loading stops at the first table that fails, because || short-circuits, so just one message
    // is printed.
    if (!load(dir, "iris.tsv", iris) || !load(dir, "votes_repub.tsv", votes) ||
        !load(dir, "airquality.tsv", air)) {
        return 1;
    }
    const auto iris_labels = read_labels(dir + "/iris.labels.tsv");
    // A fixed random state makes every randomised result the same on every
    // run.
    CLibSetrandomstate(20240601, 1225);
    // The version is one integer with two decimal digits for each of the last two parts: 10203
    // would print as 1.2.3.
    std::printf("lacuna %d.%d.%d\n", CLibVersion() / 10000, CLibVersion() / 100 % 100,
                CLibVersion() % 100);
    std::printf("lacuna demo: iris %dx%d, votes %dx%d (%d missing), air quality %dx%d (%d missing)\n",
                iris.rows(), iris.columns(), votes.rows(), votes.columns(), votes.missing_count(),
                air.rows(), air.columns(), air.missing_count());

    // The order is part of the fixed output: randomised calls share the library's random state, so
    // a demo added, dropped or moved can change the figures of those after it.
    demo_distance_matrix(votes);
    demo_kmeans(iris, iris_labels);
    demo_kmedoids(iris, iris_labels);
    demo_hierarchical(votes);
    demo_weights(iris);
    demo_pca(air);
    demo_som(iris, iris_labels);
    return 0;
}
