// Hierarchical clustering benchmarks.  Single linkage reports the peak heap
// it needed beyond the data: it must grow in proportion to the number of
// items (bytes_per_item stays flat), far below a distance matrix.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "heap_meter.h"
#include "support/row_pointer_matrix.h"
#include "numeric/distance_matrix.h"
#include "numeric/weights.h"
#include "tree/build_tree.h"
#include "tree/linkage.h"

namespace {

// Items as rows of uniform values, all present, in the tests' host layout.
class Items {
public:
    // The seed fixes the values, so equal arguments give equal items; every feature has weight 1.
    Items(int count, int features, unsigned seed)
        : matrix_(count, features, uniform_values(count, features, seed)),
          weights_(features, 1.0) {}
    // The whole call from data to tree, including any distances build_tree computes. The method
    // code must be one that linkage_method_of knows, because its result is unwrapped without a
    // check.
    lacuna::Tree tree(char metric, char method) const {
        lacuna::Tree tree;
        lacuna::build_tree(matrix_.rows(), matrix_.columns(), matrix_.cdata(), matrix_.cmask(),
                           weights_.data(), 0, metric, lacuna::linkage_method_of(method).value(),
                           tree);
        return tree;
    }
    // Builds the matrix on its own, so that a linkage can be timed without it.
    lacuna::DistanceMatrix distances(char metric) const {
        return lacuna::build_distance_matrix(matrix_.rows(), matrix_.columns(),
                                             matrix_.cdata(), matrix_.cmask(),
                                             weights_.data(), metric, 0);
    }
    lacuna::Scratch<double> weights(double cutoff) const {
        return lacuna::compute_weights(matrix_.rows(), matrix_.columns(), matrix_.cdata(),
                                       matrix_.cmask(), weights_.data(), 0, 'e', cutoff,
                                       1.0);
    }

private:
    // Static because the constructor calls it while matrix_ is still being initialised. Returns
    // count x features values in one flat vector.
    static std::vector<double> uniform_values(int count, int features, unsigned seed) {
        // The cast makes the product a size_t, so a large count cannot overflow int.
        std::vector<double> values(static_cast<std::size_t>(count) * features);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> uniform(0.0, 10.0);
        for (double& v : values) v = uniform(rng);
        return values;
    }

    lacuna_test::RowPointerMatrix matrix_;
    std::vector<double> weights_;
};

void BM_SingleLinkageMemory(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Built before the meter starts, so the items themselves are not part of the measured heap.
    const Items items(n, 2, 1);
    std::size_t peak = 0;
    for (auto _ : state) {
        heap_meter::start();
        lacuna::Tree tree = items.tree('e', 's');
        benchmark::DoNotOptimize(tree.get());
        // Releases the tree inside the metered span; it was live after start(), so its memory
        // belongs to the extra heap being measured.
        tree = lacuna::Tree();
        peak = heap_meter::stop();
        if (!tree.ok() && peak == 0) state.SkipWithError("no tree");
    }
    // Size of one double per pair of items, as a yardstick for the peak: 5,000 items make
    // 12,497,500 pairs, or 99,980,000 bytes. Starting with 0.5 keeps the product in floating
    // point.
    const double matrix_bytes = 0.5 * n * (n - 1.0) * sizeof(double);
    state.counters["peak_extra_bytes"] = static_cast<double>(peak);
    state.counters["bytes_per_item"] = static_cast<double>(peak) / n;
    state.counters["distance_matrix_bytes"] = matrix_bytes;
}
BENCHMARK(BM_SingleLinkageMemory)
    ->Arg(5000)->Arg(10000)->Arg(20000)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// Times the complete data-to-tree call for the given method, unlike the pair-search benchmark
// below, which leaves the distance matrix out.
void BM_MatrixLinkage(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const char method = static_cast<char>(state.range(1));
    const Items items(n, 4, 2);
    for (auto _ : state) {
        lacuna::Tree tree = items.tree('e', method);
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetLabel(std::string(1, method));
}
BENCHMARK(BM_MatrixLinkage)
    ->Args({500, 'm'})->Args({500, 'a'})->Args({500, 'c'})->Args({1000, 'a'})
    ->Unit(benchmark::kMillisecond);

// Average linkage alone (the distance matrix is built outside the timing),
// finding its closest pairs by the full scan at every join (0) or through
// the cached row minima (1); both give the same tree.
void BM_AverageLinkagePairSearch(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool cached = state.range(1) != 0;
    const Items items(n, 4, 4);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh matrix for every iteration, so no linkage starts from one that an earlier run
        // has worked on. It is destroyed at the end of the loop body, after timing has resumed, so
        // its release is counted while its construction is not.
        lacuna::DistanceMatrix distances = items.distances('e');
        state.ResumeTiming();
        lacuna::Tree tree = lacuna::average_linkage(
            n, distances,
            cached ? lacuna::PairSearch::row_minima : lacuna::PairSearch::full_scan);
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetLabel(cached ? "row minima" : "full scan");
}
// Both rows use the same 2,000 items, so they differ only in the search.
BENCHMARK(BM_AverageLinkagePairSearch)
    ->Args({2000, 0})->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ComputeWeights(benchmark::State& state) {
    const Items items(static_cast<int>(state.range(0)), 10, 3);
    for (auto _ : state) {
        // The result goes out of scope in the loop body, so each iteration's time includes
        // releasing it as well as computing it.
        auto weights = items.weights(20.0);
        benchmark::DoNotOptimize(weights.get());
    }
}
BENCHMARK(BM_ComputeWeights)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
