// Demo host: loads the bundled data sets and runs every analysis of
// liblacuna on them, as an application linking the shared library would.
//
//   lacuna_demo [data directory]
#include <algorithm>
#include <cmath>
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
    for (std::size_t i = 0; i < clusters.size() && i < labels.size(); ++i)
        ++table[clusters[i]][labels[i]];
    for (const auto& [cluster, counts] : table) {
        std::printf("  cluster %3d:", cluster);
        for (const auto& [label, n] : counts) std::printf("  %s %d", label.c_str(), n);
        std::printf("\n");
    }
}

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
}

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

    std::vector<int> first, second;
    for (int i = 0; i < iris.rows(); ++i) {
        if (clusters[i] == 0) first.push_back(i);
        if (clusters[i] == 1) second.push_back(i);
    }
    if (!first.empty() && !second.empty()) {
        const char* names[] = {"mean centroids", "median centroids", "shortest", "longest",
                               "average"};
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

void demo_kmedoids(TsvTable iris, const std::vector<std::string>& labels) {
    heading("k-medoids, 3 clusters, 20 passes (iris, city-block)");
    auto data = iris.data_pointers();
    auto mask = iris.mask_pointers();
    std::vector<double> weights(iris.columns(), 1.0);
    std::vector<int> medoid_of(iris.rows(), 0), numbers(iris.rows(), 0);
    AdjustOptions none = no_adjustment();
    double error = 0.0;
    int found = 0;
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
}

void demo_hierarchical(TsvTable votes) {
    heading("Hierarchical clustering (votes by state, average linkage, Pearson)");
    auto data = votes.data_pointers();
    auto mask = votes.mask_pointers();
    const int n = votes.rows();
    std::vector<double> weights(std::max(votes.rows(), votes.columns()), 1.0);
    std::vector<std::vector<int>> rows(n - 1, std::vector<int>(3, 0));
    std::vector<int*> links;
    for (auto& r : rows) links.push_back(r.data());
    std::vector<double> similarity(n - 1, 0.0);
    AdjustOptions none = no_adjustment();
    int status = CLibHierarchicalCluster(votes.rows(), votes.columns(), data.data(), mask.data(),
                                         weights.data(), 'c', 'a', 0, &none, &none, 0, 0.0, 0.0,
                                         links.data(), similarity.data());
    if (status != 0) {
        std::printf("  failed: %d\n", status);
        return;
    }
    // A row names its children by number only: an item i as i, a node as its
    // row number, so the table alone does not say which is which.
    std::printf("  the last five joins (similarity = 1 - distance):\n");
    for (int i = n - 2; i >= 0 && i >= n - 6; --i)
        std::printf("    node %2d joins %2d and %2d at similarity %.4f\n", rows[i][0],
                    rows[i][1], rows[i][2], similarity[i]);
    // In row i only nodes 1 .. i exist yet, so a larger number is an item.
    auto child_name = [&](int row, int v) {
        std::string name = votes.row_names[v];
        return v > row ? name : name + " or node " + std::to_string(v);
    };
    std::printf("  the first five joins:\n");
    for (int i = 0; i < n - 1 && i < 5; ++i)
        std::printf("    node %2d joins %s and %s at similarity %.4f\n", rows[i][0],
                    child_name(i, rows[i][1]).c_str(), child_name(i, rows[i][2]).c_str(),
                    similarity[i]);
}

void demo_weights(TsvTable iris) {
    heading("Item weights (iris, Euclidean, cutoff 0.5, exponent 1)");
    auto data = iris.data_pointers();
    auto mask = iris.mask_pointers();
    std::vector<double> weights(std::max(iris.rows(), iris.columns()), 1.0);
    AdjustOptions none = no_adjustment();
    if (CLibCalculate_weights(iris.rows(), iris.columns(), data.data(), mask.data(),
                              weights.data(), 0, 'e', 0.5, 1.0, &none, &none) != 1) {
        std::printf("  failed\n");
        return;
    }
    double lowest = 1.0, highest = 0.0;
    int lowest_item = 0, highest_item = 0;
    for (int i = 0; i < iris.rows(); ++i) {
        if (weights[i] < lowest) { lowest = weights[i]; lowest_item = i; }
        if (weights[i] > highest) { highest = weights[i]; highest_item = i; }
    }
    std::printf("  most crowded flower %d: weight %.4f; most isolated flower %d: weight %.4f\n",
                lowest_item + 1, lowest, highest_item + 1, highest);
}

void demo_pca(const TsvTable& air) {
    heading("Principal components (air quality, complete rows, columns centred)");
    std::vector<std::vector<double>> complete;
    for (int i = 0; i < air.rows(); ++i) {
        bool all = true;
        for (int v : air.present[i]) all = all && v != 0;
        if (all) complete.push_back(air.values[i]);
    }
    const int rows = static_cast<int>(complete.size()), columns = air.columns();
    for (int c = 0; c < columns; ++c) {
        double sum = 0.0;
        for (const auto& r : complete) sum += r[c];
        const double mean = sum / rows;
        for (auto& r : complete) r[c] -= mean;
    }
    std::vector<double*> data;
    for (auto& r : complete) data.push_back(r.data());
    const int k = std::min(rows, columns);
    std::vector<std::vector<double>> square(k, std::vector<double>(k));
    std::vector<double*> square_rows;
    for (auto& r : square) square_rows.push_back(r.data());
    std::vector<double> singular(k);
    int status = CLibPca(rows, columns, data.data(), square_rows.data(), singular.data());
    if (status != 0) {
        std::printf("  failed: %d\n", status);
        return;
    }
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
    std::vector<double> cells(static_cast<std::size_t>(gx) * gy * iris.columns(), 0.0);
    std::vector<std::vector<int>> ids(iris.rows(), std::vector<int>(2, -1));
    std::vector<int*> id_rows;
    for (auto& r : ids) id_rows.push_back(r.data());
    AdjustOptions none = no_adjustment();
    AdjustOptions columns_centred{0, 1, 0, 1};
    CLibSomcluster(iris.rows(), iris.columns(), data.data(), mask.data(), weights.data(), 0, gx,
                   gy, 0.02, 5000, 'e', cells.data(), id_rows.data(), &none, &columns_centred);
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
    if (!load(dir, "iris.tsv", iris) || !load(dir, "votes_repub.tsv", votes) ||
        !load(dir, "airquality.tsv", air)) {
        return 1;
    }
    const auto iris_labels = read_labels(dir + "/iris.labels.tsv");
    std::printf("lacuna demo: iris %dx%d, votes %dx%d (%d missing), air quality %dx%d (%d missing)\n",
                iris.rows(), iris.columns(), votes.rows(), votes.columns(), votes.missing_count(),
                air.rows(), air.columns(), air.missing_count());

    demo_distance_matrix(votes);
    demo_kmeans(iris, iris_labels);
    demo_kmedoids(iris, iris_labels);
    demo_hierarchical(votes);
    demo_weights(iris);
    demo_pca(air);
    demo_som(iris, iris_labels);
    return 0;
}
