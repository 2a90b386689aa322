// The headline workloads through the exports, at the sizes the peers are
// compared at (bench/compare_peers.py): Gaussian blobs, all values
// present; standard normal matrices for the decomposition.  The large
// rows take seconds per iteration; pick them with --benchmark_filter.
//
// The decomposition is also run on each of its routes (plain loops,
// streamed scalar, SSE2, AVX2, and threads), which give the same bits.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "lacuna.h"
#include "numeric/random.h"
#include "pca/row_kernels.h"
#include "pca/singular_value_decomposition.h"

namespace {

// Row-pointer matrix with an all-present mask and unit weights.
class Complete {
public:
    Complete(int rows, int columns)
        : rows_(rows), columns_(columns),
          values_(static_cast<std::size_t>(rows) * columns),
          flags_(values_.size(), 1), weights_(rows > columns ? rows : columns, 1.0) {
        for (int i = 0; i < rows; ++i) {
            row_.push_back(values_.data() + static_cast<std::size_t>(i) * columns);
            mask_.push_back(flags_.data() + static_cast<std::size_t>(i) * columns);
        }
    }
    // Items around `centres` centres drawn uniformly in [-10, 10]^columns,
    // each value the centre's plus a standard normal deviate.
    static Complete blobs(int rows, int columns, int centres, unsigned seed) {
        Complete m(rows, columns);
        std::mt19937_64 rng(seed);
        std::uniform_real_distribution<double> place(-10.0, 10.0);
        std::normal_distribution<double> spread(0.0, 1.0);
        std::vector<double> centre(static_cast<std::size_t>(centres) * columns);
        for (double& c : centre) c = place(rng);
        for (int i = 0; i < rows; ++i) {
            const double* c = centre.data() + static_cast<std::size_t>(i % centres) * columns;
            for (int j = 0; j < columns; ++j) m.row_[i][j] = c[j] + spread(rng);
        }
        return m;
    }
    static Complete normal(int rows, int columns, unsigned seed) {
        Complete m(rows, columns);
        std::mt19937_64 rng(seed);
        std::normal_distribution<double> standard(0.0, 1.0);
        for (double& v : m.values_) v = standard(rng);
        return m;
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    double** data() { return row_.data(); }
    int** mask() { return mask_.data(); }
    double* weights() { return weights_.data(); }
    void copy_values_from(const Complete& other) { values_ = other.values_; }

private:
    int rows_, columns_;
    std::vector<double> values_;
    std::vector<int> flags_;
    std::vector<double> weights_;
    std::vector<double*> row_;
    std::vector<int*> mask_;
};

AdjustOptions none() { return AdjustOptions{0, 0, 0, 0}; }

// ------------------------------------------------------ distance matrices

// range(0) items, range(1) features, range(2) metric.
void BM_HeadlineDistanceMatrix(benchmark::State& state) {
    Complete items = Complete::blobs(static_cast<int>(state.range(0)),
                                     static_cast<int>(state.range(1)), 8, 1);
    const char metric = static_cast<char>(state.range(2));
    AdjustOptions rows = none(), columns = none();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CLibDistancematrix(items.rows(), items.columns(),
                                                    items.data(), items.mask(),
                                                    items.weights(), metric, 0, &rows,
                                                    &columns));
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
    Complete items = Complete::blobs(static_cast<int>(state.range(0)), 20, 8, 2);
    const char method = static_cast<char>(state.range(1));
    const int n = items.rows();
    std::vector<int> link_block(3 * static_cast<std::size_t>(n));
    std::vector<int*> links(n);
    for (int i = 0; i < n; ++i) links[i] = link_block.data() + 3 * static_cast<std::size_t>(i);
    std::vector<double> similarity(n);
    AdjustOptions rows = none(), columns = none();
    for (auto _ : state) {
        CLibHierarchicalCluster(n, items.columns(), items.data(), items.mask(),
                                items.weights(), 'e', method, 0, &rows, &columns, 0, 0.0,
                                0.0, links.data(), similarity.data());
        benchmark::DoNotOptimize(similarity.data());
    }
}
BENCHMARK(BM_HeadlineTree)
    ->Args({10000, 's'})->Args({20000, 's'})->Args({10000, 'm'})
    ->Args({10000, 'a'})->Args({10000, 'c'})
    ->Unit(benchmark::kSecond);

// ------------------------------------------------------------ partitions

// k-means: range(0) items of 20 features, range(1) clusters, 10 starts.
// The generator is reset, so each iteration does the same work.
void BM_HeadlineKmeans(benchmark::State& state) {
    Complete items = Complete::blobs(static_cast<int>(state.range(0)), 20,
                                     static_cast<int>(state.range(1)), 3);
    const int clusters = static_cast<int>(state.range(1));
    std::vector<int> ids(items.rows());
    AdjustOptions rows = none(), columns = none();
    for (auto _ : state) {
        lacuna::set_random_state(12345, 67890);
        double error = 0.0;
        int found = 0;
        CLibKcluster(clusters, items.rows(), items.columns(), items.data(), items.mask(),
                     items.weights(), 0, 10, 'a', 'e', ids.data(), &rows, &columns, &error,
                     &found);
        benchmark::DoNotOptimize(error);
    }
}
BENCHMARK(BM_HeadlineKmeans)
    ->Args({100000, 8})->Args({10000, 32})->Args({100000, 32})
    ->Unit(benchmark::kSecond);

// k-medoids: 4,000 items of 20 features, 8 clusters, 10 starts, the
// distance matrix included.
void BM_HeadlineKmedoids(benchmark::State& state) {
    Complete items = Complete::blobs(4000, 20, 8, 4);
    std::vector<int> ids(items.rows()), numbers(items.rows());
    AdjustOptions rows = none(), columns = none();
    for (auto _ : state) {
        lacuna::set_random_state(12345, 67890);
        double error = 0.0;
        int found = 0;
        CLibKmedoids(8, items.rows(), items.columns(), items.data(), items.mask(),
                     items.weights(), 0, 10, 'e', ids.data(), numbers.data(), &rows,
                     &columns, &error, &found);
        benchmark::DoNotOptimize(error);
    }
}
BENCHMARK(BM_HeadlineKmedoids)->Unit(benchmark::kSecond);

// SOM: 10 x 10 cells, 10,000 items of 20 features, 100,000 steps.
void BM_HeadlineSom(benchmark::State& state) {
    Complete items = Complete::blobs(10000, 20, 8, 5);
    constexpr int kGrid = 10;
    std::vector<double> cells(static_cast<std::size_t>(kGrid) * kGrid * 20);
    std::vector<int> id_block(2 * static_cast<std::size_t>(items.rows()));
    std::vector<int*> cell_ids(items.rows());
    for (int i = 0; i < items.rows(); ++i) cell_ids[i] = id_block.data() + 2 * i;
    AdjustOptions rows = none(), columns = none();
    for (auto _ : state) {
        lacuna::set_random_state(12345, 67890);
        CLibSomcluster(items.rows(), items.columns(), items.data(), items.mask(),
                       items.weights(), 0, kGrid, kGrid, 0.02, 100000, 'e', cells.data(),
                       cell_ids.data(), &rows, &columns);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_HeadlineSom)->Unit(benchmark::kSecond);

// Item weights: 4,000 items of 20 features, cutoff 0.5 of the median
// blob spread, exponent 1.
void BM_HeadlineWeights(benchmark::State& state) {
    Complete items = Complete::blobs(4000, 20, 8, 6);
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

// range(0) x range(1) standard normal matrix, restored before each run.
void BM_HeadlinePca(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(state.range(1));
    const int k = rows < columns ? rows : columns;
    const Complete original = Complete::normal(rows, columns, 7);
    Complete work = Complete::normal(rows, columns, 7);
    std::vector<double> square_block(static_cast<std::size_t>(k) * k), singular(k);
    std::vector<double*> square(k);
    for (int i = 0; i < k; ++i) square[i] = square_block.data() + static_cast<std::size_t>(k) * i;
    for (auto _ : state) {
        state.PauseTiming();
        work.copy_values_from(original);
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            CLibPca(rows, columns, work.data(), square.data(), singular.data()));
    }
}
BENCHMARK(BM_HeadlinePca)->Args({5000, 200})->Args({200, 5000})
    ->Unit(benchmark::kMillisecond);

// The decomposition alone on each route: range(2) 0 plain, 1 streamed
// scalar, 2 SSE2, 3 AVX2; range(3) threads.
void BM_DecompositionRoute(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(state.range(1));
    const int k = rows < columns ? rows : columns;
    lacuna::DecompositionRoute route = lacuna::default_decomposition_route();
    const long variant = state.range(2);
    route.streamed = variant != 0;
    route.kernels = variant == 3   ? lacuna::RowKernelSet::avx2
                    : variant == 2 ? lacuna::RowKernelSet::sse2
                                   : lacuna::RowKernelSet::scalar;
    route.threads = static_cast<std::size_t>(state.range(3));
    if (variant != 0 && !lacuna::row_kernel_set_available(route.kernels)) {
        state.SkipWithError("kernel set not available on this processor");
        return;
    }
    const Complete original = Complete::normal(rows, columns, 7);
    Complete work = Complete::normal(rows, columns, 7);
    std::vector<double> square_block(static_cast<std::size_t>(k) * k), singular(k);
    std::vector<double*> square(k);
    for (int i = 0; i < k; ++i) square[i] = square_block.data() + static_cast<std::size_t>(k) * i;
    for (auto _ : state) {
        state.PauseTiming();
        work.copy_values_from(original);
        state.ResumeTiming();
        benchmark::DoNotOptimize(lacuna::singular_value_decomposition(
            rows, columns, work.data(), singular.data(), square.data(), route));
    }
}
void decomposition_routes(benchmark::internal::Benchmark* b) {
    for (const auto& [rows, columns] : {std::pair{5000, 200}, std::pair{200, 5000}}) {
        for (int variant = 0; variant < 4; ++variant) b->Args({rows, columns, variant, 1});
        for (int threads : {2, 4, 7}) b->Args({rows, columns, 3, threads});
    }
}
BENCHMARK(BM_DecompositionRoute)->Apply(decomposition_routes)
    ->ArgNames({"rows", "columns", "route", "threads"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
