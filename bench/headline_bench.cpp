// The headline workloads through the exports, at the sizes the peers are
// compared at (bench/compare_peers.py): Gaussian blobs, all values
// present; standard normal matrices for the decomposition.  The large
// rows take seconds per iteration; pick them with --benchmark_filter.
//
// The decomposition is also run on each of its routes (plain loops,
// streamed scalar, SSE2, AVX2, and threads), which give the same bits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "blob_data.h"
#include "export_calls.h"
#include "lacuna.h"
#include "pca/row_kernels.h"
#include "pca/singular_value_decomposition.h"

namespace {

using bench_data::Blobs;
using bench_data::OutputRows;

AdjustOptions none() { return AdjustOptions{0, 0, 0, 0}; }

// ------------------------------------------------------ distance matrices

// range(0) items, range(1) features, range(2) metric.
void BM_HeadlineDistanceMatrix(benchmark::State& state) {
    Blobs items = Blobs::around_centres(static_cast<int>(state.range(0)),
                                     static_cast<int>(state.range(1)), 8, 1);
    const char metric = static_cast<char>(state.range(2));
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench_data::distance_matrix_call(items, metric));
    }
}
BENCHMARK(BM_HeadlineDistanceMatrix)
    ->Args({4000, 200, 'e'})->Args({4000, 200, 'b'})->Args({4000, 200, 'c'})
    ->Args({4000, 20, 's'})->Args({4000, 20, 'k'})
    ->Unit(benchmark::kSecond);

// ------------------------------------------------------------ linkages

// range(0) items of 20 features, range(1) method; the whole call, data to
// tree.
void BM_HeadlineTree(benchmark::State& state) {
    Blobs items = Blobs::around_centres(static_cast<int>(state.range(0)), 20, 8, 2);
    const char method = static_cast<char>(state.range(1));
    bench_data::TreeCall tree(items);
    for (auto _ : state) benchmark::DoNotOptimize(tree('e', method));
}
BENCHMARK(BM_HeadlineTree)
    ->Args({10000, 's'})->Args({20000, 's'})->Args({10000, 'm'})
    ->Args({10000, 'a'})->Args({10000, 'c'})
    ->Unit(benchmark::kSecond);

// ------------------------------------------------------------ partitions

// k-means: range(0) items of 20 features, range(1) clusters, 10 starts.
// The generator is reset, so each iteration does the same work.
void BM_HeadlineKmeans(benchmark::State& state) {
    Blobs items = Blobs::around_centres(static_cast<int>(state.range(0)), 20,
                                     static_cast<int>(state.range(1)), 3);
    const int clusters = static_cast<int>(state.range(1));
    std::vector<int> ids(items.rows());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            bench_data::kmeans_from_fixed_state(items, clusters, 10, ids.data()));
    }
}
BENCHMARK(BM_HeadlineKmeans)
    ->Args({100000, 8})->Args({10000, 32})->Args({100000, 32})
    ->Unit(benchmark::kSecond);

// k-medoids: 4,000 items of 20 features, 8 clusters, 10 starts, the
// distance matrix included.
void BM_HeadlineKmedoids(benchmark::State& state) {
    Blobs items = Blobs::around_centres(4000, 20, 8, 4);
    std::vector<int> ids(items.rows()), numbers(items.rows());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            bench_data::kmedoids_from_fixed_state(items, 8, 10, ids.data(), numbers.data()));
    }
}
BENCHMARK(BM_HeadlineKmedoids)->Unit(benchmark::kSecond);

// SOM: 10 x 10 cells, 10,000 items of 20 features, 100,000 steps.
void BM_HeadlineSom(benchmark::State& state) {
    Blobs items = Blobs::around_centres(10000, 20, 8, 5);
    bench_data::SomCall som(items, 10);
    for (auto _ : state) benchmark::DoNotOptimize(som(100000));
}
BENCHMARK(BM_HeadlineSom)->Unit(benchmark::kSecond);

// Item weights: 4,000 items of 20 features, cutoff 0.5 of the median
// blob spread, exponent 1.
void BM_HeadlineWeights(benchmark::State& state) {
    Blobs items = Blobs::around_centres(4000, 20, 8, 6);
    AdjustOptions rows = none(), columns = none();
    std::vector<double> weights(items.rows());
    for (auto _ : state) {
        for (int j = 0; j < items.columns(); ++j) weights[j] = 1.0;
        benchmark::DoNotOptimize(CLibCalculate_weights(
            items.rows(), items.columns(), items.data(), items.mask(), weights.data(), 0,
            'e', 3.0, 1.0, &rows, &columns));
    }
}
BENCHMARK(BM_HeadlineWeights)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ PCA

// A rows x columns standard normal matrix to decompose, written over by
// each run, and room for the results.
struct Decomposition {
    Decomposition(int rows, int columns)
        : original(Blobs::normal(rows, columns, 7)), work(Blobs::normal(rows, columns, 7)),
          square(std::min(rows, columns), std::min(rows, columns)),
          singular(static_cast<std::size_t>(std::min(rows, columns))) {}
    // Brings the values back, outside the timing.
    void restore(benchmark::State& state) {
        state.PauseTiming();
        work.copy_values_from(original);
        state.ResumeTiming();
    }

    const Blobs original;
    Blobs work;
    OutputRows<double> square;
    std::vector<double> singular;
};

// range(0) x range(1) standard normal matrix, restored before each run.
void BM_HeadlinePca(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(state.range(1));
    Decomposition m(rows, columns);
    for (auto _ : state) {
        m.restore(state);
        benchmark::DoNotOptimize(
            CLibPca(rows, columns, m.work.data(), m.square.data(), m.singular.data()));
    }
}
BENCHMARK(BM_HeadlinePca)->Args({5000, 200})->Args({200, 5000})
    ->Unit(benchmark::kMillisecond);

// The decomposition alone on each route: range(2) 0 plain, 1 streamed
// scalar, 2 SSE2, 3 AVX2, 4 AVX2 with a tall matrix decomposed in place
// (not through a copy of its columns as rows), 5 AVX-512; range(3)
// threads.
void BM_DecompositionRoute(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(state.range(1));
    lacuna::DecompositionRoute route = lacuna::default_decomposition_route();
    const long variant = state.range(2);
    route.streamed = variant != 0;
    route.columns_as_rows = variant != 4;
    route.kernels = variant == 5   ? lacuna::RowKernelSet::avx512
                    : variant >= 3 ? lacuna::RowKernelSet::avx2
                    : variant == 2 ? lacuna::RowKernelSet::sse2
                                   : lacuna::RowKernelSet::plain;
    route.threads = static_cast<std::size_t>(state.range(3));
    if (variant != 0 && !lacuna::row_kernel_set_available(route.kernels)) {
        state.SkipWithError("kernel set not available on this processor");
        return;
    }
    Decomposition m(rows, columns);
    for (auto _ : state) {
        m.restore(state);
        benchmark::DoNotOptimize(lacuna::singular_value_decomposition(
            rows, columns, m.work.data(), m.singular.data(), m.square.data(), route));
    }
}
void decomposition_routes(benchmark::internal::Benchmark* b) {
    for (const auto& [rows, columns] : {std::pair{5000, 200}, std::pair{200, 5000}}) {
        for (int variant = 0; variant < 6; ++variant) b->Args({rows, columns, variant, 1});
        // Threads with the widest kernels this processor has.
        const int widest =
            lacuna::row_kernel_set_available(lacuna::RowKernelSet::avx512) ? 5 : 3;
        for (int threads : {2, 4, 7}) b->Args({rows, columns, widest, threads});
    }
}
BENCHMARK(BM_DecompositionRoute)->Apply(decomposition_routes)
    ->ArgNames({"rows", "columns", "route", "threads"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
