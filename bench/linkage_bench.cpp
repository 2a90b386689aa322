// Hierarchical linkages on Gaussian blobs (all values present, unit
// weights, Euclidean): the whole data -> tree call as a host makes it, and
// each linkage alone on a prepared distance matrix, through its fast path
// and its plain path (same tree, bit for bit).
//
//   lacuna_linkage_bench --benchmark_filter=Tree/    headline rows (1, 4 threads)
//   lacuna_linkage_bench --benchmark_filter=Paths/   fast against plain
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/thread_setting.h"
#include "numeric/distance_matrix.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "support/row_pointer_matrix.h"
#include "tree/build_tree.h"
#include "tree/linkage.h"
#include "tree/linkage_tree.h"

namespace {

constexpr int kFeatures = 20;

// `count` items around ten centres drawn uniformly from [-10, 10)^F, with a
// standard normal spread.
lacuna_test::RowPointerMatrix blobs(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> centre(-10.0, 10.0);
    std::normal_distribution<double> spread(0.0, 1.0);
    std::vector<double> centres(10 * kFeatures);
    for (double& c : centres) c = centre(rng);
    std::vector<double> values(static_cast<std::size_t>(count) * kFeatures);
    for (int i = 0; i < count; ++i) {
        const int blob = static_cast<int>(rng() % 10);
        for (int k = 0; k < kFeatures; ++k)
            values[static_cast<std::size_t>(i) * kFeatures + k] =
                centres[blob * kFeatures + k] + spread(rng);
    }
    return lacuna_test::RowPointerMatrix(count, kFeatures, values);
}

struct Data {
    explicit Data(int count) : matrix(blobs(count, 20261224)), weights(kFeatures, 1.0) {}
    lacuna::ItemView items() const {
        return lacuna::ItemView(matrix.rows(), matrix.columns(), matrix.cdata(),
                                matrix.cmask(), 0);
    }
    lacuna_test::RowPointerMatrix matrix;
    std::vector<double> weights;
};

// Data -> tree through build_tree, distance matrix included where the
// method needs one, with the host's thread setting.  Args: item count,
// method code, threads.
void BM_Tree(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const char method = static_cast<char>(state.range(1));
    const lacuna::LinkageMethod linkage = lacuna::linkage_method_of(method).value();
    const int threads = static_cast<int>(state.range(2));
    const Data data(n);
    lacuna::set_thread_count(threads);
    for (auto _ : state) {
        lacuna::Tree tree;
        if (lacuna::build_tree(n, kFeatures, data.matrix.cdata(), data.matrix.cmask(),
                               data.weights.data(), 0, 'e', linkage, tree) != lacuna::Status::ok) {
            state.SkipWithError("no tree");
        }
        benchmark::DoNotOptimize(tree.get());
    }
    lacuna::set_thread_count(1);
    state.SetLabel(std::string(1, method) + ", " + std::to_string(threads) + " thread(s)");
}
BENCHMARK(BM_Tree)
    ->Args({10000, 's', 1})->Args({20000, 's', 1})
    ->Args({10000, 'm', 1})->Args({10000, 'a', 1})->Args({10000, 'c', 1})
    ->Args({10000, 's', 4})->Args({20000, 's', 4})
    ->Args({10000, 'm', 4})->Args({10000, 'a', 4})->Args({10000, 'c', 4})
    ->Args({10000, 's', 8})->Args({20000, 's', 8})->Args({10000, 'c', 8})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// Single linkage alone: each new item swept against all earlier ones (1)
// or measured pair by pair (0).  Args: item count, sweep.
void BM_SingleLinkagePaths(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool swept = state.range(1) != 0;
    const Data data(n);
    const lacuna::DistanceMeasure measure(
        'e', data.weights.data(), kFeatures, n - 1,
        swept ? lacuna::ManyPath::sweep : lacuna::ManyPath::pair_by_pair);
    for (auto _ : state) {
        lacuna::Tree tree = lacuna::single_linkage(data.items(), measure);
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetLabel(swept ? "sweep" : "pair by pair");
}
BENCHMARK(BM_SingleLinkagePaths)
    ->Args({10000, 0})->Args({10000, 1})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// A matrix linkage alone, the item distances computed outside the timing,
// with its fast path (0: cached row minima, one pass over the rows per
// join) or its plain path (1: full scan, the join's steps one by one).
// Args: item count, method code, path, threads for the pass.
void BM_MatrixLinkagePaths(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const char method = static_cast<char>(state.range(1));
    const lacuna::LinkageMethod linkage = lacuna::linkage_method_of(method).value();
    const auto search = state.range(2) == 0 ? lacuna::PairSearch::row_minima
                                            : lacuna::PairSearch::full_scan;
    const lacuna::PassThreads threads{static_cast<std::size_t>(state.range(3))};
    const Data data(n);
    const lacuna::DistanceMeasure measure('e', data.weights.data(), kFeatures, n - 1);
    const lacuna::MeasureTeam helpers('e', data.weights.data(), kFeatures, n - 1,
                                      threads.count - 1);
    for (auto _ : state) {
        state.PauseTiming();
        lacuna::DistanceMatrix distances = lacuna::build_distance_matrix(data.items(), measure);
        state.ResumeTiming();
        lacuna::Tree tree =
            method == 'm'   ? lacuna::maximum_linkage(n, distances, search, threads)
            : method == 'a' ? lacuna::average_linkage(n, distances, search, threads)
                            : lacuna::centroid_linkage(data.items(), measure, distances,
                                                       search, threads, helpers);
        if (!tree) state.SkipWithError("no tree");
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetLabel(std::string(1, method) +
                   (search == lacuna::PairSearch::row_minima ? " fast" : " plain") + ", " +
                   std::to_string(threads.count) + " thread(s)");
}
BENCHMARK(BM_MatrixLinkagePaths)
    ->Args({10000, 'm', 0, 1})->Args({10000, 'a', 0, 1})->Args({10000, 'c', 0, 1})
    ->Args({10000, 'm', 0, 4})->Args({10000, 'a', 0, 4})->Args({10000, 'c', 0, 4})
    ->Args({2000, 'm', 0, 1})->Args({2000, 'a', 0, 1})->Args({2000, 'c', 0, 1})
    ->Args({2000, 'm', 1, 1})->Args({2000, 'a', 1, 1})->Args({2000, 'c', 1, 1})
    ->Args({4000, 'c', 0, 1})->Args({8000, 'c', 0, 1})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// The search a benchmark argument names.
lacuna::LinkageSearch search_of(std::int64_t code) {
    return code == 0 ? lacuna::LinkageSearch::chain
                     : code == 1 ? lacuna::LinkageSearch::generic : lacuna::LinkageSearch::chosen;
}
const char* search_name(std::int64_t code) {
    return code == 0 ? " chain" : code == 1 ? " generic" : " row minima (chosen)";
}

// The 1.2 trees from a host's matrix (copied inside, as the export does),
// by the nearest-neighbour chain (0), the generic algorithm (1) or the
// library's choice (2, the stored-matrix loop with its row minima): for a
// reducible linkage the same joins.  Args: item count, method code,
// search, threads.
void BM_LinkageFromMatrix(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const char method = static_cast<char>(state.range(1));
    const lacuna::LinkageMethod linkage = lacuna::linkage_method_of(method).value();
    const auto search = search_of(state.range(2));
    const int threads = static_cast<int>(state.range(3));
    lacuna::set_thread_count(threads);
    const Data data(n);
    const lacuna::DistanceMeasure measure('e', data.weights.data(), kFeatures, n - 1);
    const lacuna::DistanceMatrix distances = lacuna::build_distance_matrix(data.items(), measure);
    for (auto _ : state) {
        lacuna::Tree tree;
        if (lacuna::linkage_tree_from_distances(n, distances.rows(), linkage, tree, search) !=
            lacuna::Status::ok) {
            state.SkipWithError("no tree");
        }
        benchmark::DoNotOptimize(tree.get());
    }
    lacuna::set_thread_count(1);
    state.SetLabel(std::string(1, method) + search_name(state.range(2)) + ", " +
                   std::to_string(threads) + " thread(s)");
}
BENCHMARK(BM_LinkageFromMatrix)
    ->ArgsProduct({{10000}, {'m', 'a', 'q', 'w'}, {0, 1, 2}, {1}})
    ->ArgsProduct({{10000}, {'c', 'd'}, {1, 2}, {1}})
    ->ArgsProduct({{10000}, {'m', 'a', 'q', 'w', 'c', 'd'}, {2}, {4}})
    ->ArgsProduct({{20000}, {'a', 'w'}, {2}, {1, 4}})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// Centroid, median and Ward from data through their profiles, no matrix:
// the generic algorithm (1), and for Ward the chain (0; the same joins
// under the Euclidean measure, timed here on the library's mean of squares).
// Args: item count, method code, search, threads.
void BM_LinkageFromData(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const char method = static_cast<char>(state.range(1));
    const lacuna::LinkageMethod linkage = lacuna::linkage_method_of(method).value();
    const auto search = search_of(state.range(2));
    const int threads = static_cast<int>(state.range(3));
    const Data data(n);
    lacuna::set_thread_count(threads);
    for (auto _ : state) {
        lacuna::Tree tree;
        if (lacuna::linkage_tree(data.items(), data.weights.data(), 'e', linkage, tree, search) !=
            lacuna::Status::ok) {
            state.SkipWithError("no tree");
        }
        benchmark::DoNotOptimize(tree.get());
    }
    lacuna::set_thread_count(1);
    state.SetLabel(std::string(1, method) + search_name(state.range(2)) + ", " +
                   std::to_string(threads) + " thread(s)");
}
BENCHMARK(BM_LinkageFromData)
    ->Args({20000, 'c', 1, 1})->Args({20000, 'd', 1, 1})->Args({20000, 'w', 1, 1})
    ->Args({20000, 'w', 0, 1})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
