// The analysis exports on fixed random data, the generator state set
// before every run so each iteration does the same work.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "export_calls.h"
#include "lacuna.h"
#include "runtime/thread_setting.h"
#include "numeric/random.h"

namespace {

AdjustOptions no_adjustment() { return AdjustOptions{0, 0, 0, 0}; }

// 5,000 items of 20 features, 8 clusters, 5 passes; range(0) is the
// method ('a' means, 'm' medians), range(1) the metric.
void BM_Kcluster(benchmark::State& state) {
    bench_data::Matrix items(5000, 20, 0.1, 3);
    const char method = static_cast<char>(state.range(0));
    const char metric = static_cast<char>(state.range(1));
    std::vector<int> ids(items.rows());
    AdjustOptions rows = no_adjustment(), columns = no_adjustment();
    for (auto _ : state) {
        lacuna::set_random_state(12345, 67890);
        double error = 0.0;
        int found = 0;
        CLibKcluster(8, items.rows(), items.columns(), items.data(), items.mask(),
                     items.weights(), 0, 5, method, metric, ids.data(), &rows,
                     &columns, &error, &found);
        benchmark::DoNotOptimize(error);
    }
}
BENCHMARK(BM_Kcluster)
    ->Args({'a', 'e'})->Args({'a', 'c'})->Args({'m', 'b'})
    ->Unit(benchmark::kMillisecond);

// 1,000 items of 20 features, 8 clusters, 5 passes (distance matrix
// included).
void BM_Kmedoids(benchmark::State& state) {
    bench_data::Matrix items(1000, 20, 0.1, 5);
    std::vector<int> ids(items.rows()), numbers(items.rows());
    AdjustOptions rows = no_adjustment(), columns = no_adjustment();
    for (auto _ : state) {
        lacuna::set_random_state(12345, 67890);
        double error = 0.0;
        int found = 0;
        CLibKmedoids(8, items.rows(), items.columns(), items.data(), items.mask(),
                     items.weights(), 0, 5, 'e', ids.data(), numbers.data(),
                     &rows, &columns, &error, &found);
        benchmark::DoNotOptimize(error);
    }
}
BENCHMARK(BM_Kmedoids)->Unit(benchmark::kMillisecond);

// Silhouette widths of 20,000 items of 20 features (10 % missing), 8
// clusters; range(0) the metric, range(1) the threads.
void BM_Silhouette(benchmark::State& state) {
    bench_data::Matrix items(20000, 20, 0.1, 11);
    const char metric = static_cast<char>(state.range(0));
    std::vector<int> ids(items.rows());
    for (int i = 0; i < items.rows(); ++i) ids[i] = i % 8;
    std::vector<double> widths(items.rows());
    lacuna::set_thread_count(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        CLibSilhouette(items.rows(), items.columns(), items.data(), items.mask(),
                       items.weights(), metric, 0, 8, ids.data(), widths.data(), nullptr);
        benchmark::DoNotOptimize(widths.data());
    }
    lacuna::set_thread_count(1);
}
BENCHMARK(BM_Silhouette)
    ->Args({'E', 1})->Args({'e', 1})->Args({'c', 1})->Args({'E', 2})->Args({'E', 4})
    ->Args({'E', 8})->Unit(benchmark::kMillisecond)->UseRealTime();

// PAM on the distance matrix of 4,000 items of 20 features, 8 clusters:
// range(0) the start ('b' BUILD, 'r' 5 random starts), range(1) threads.
void BM_Pamfromdistances(benchmark::State& state) {
    bench_data::Matrix items(4000, 20, 0.0, 5);
    const int n = items.rows();
    std::vector<std::vector<double>> rows(static_cast<std::size_t>(n));
    std::vector<double*> triangle(static_cast<std::size_t>(n), nullptr);
    for (int i = 1; i < n; ++i) {
        rows[i].resize(static_cast<std::size_t>(i));
        triangle[i] = rows[i].data();
    }
    AdjustOptions none = no_adjustment();
    CLibGetdistancematrix(n, items.columns(), items.data(), items.mask(), items.weights(), 'e',
                          0, &none, &none, triangle.data());
    const char start = static_cast<char>(state.range(0));
    CLibSetthreads(static_cast<int>(state.range(1)));
    std::vector<int> medoids(8), ids(static_cast<std::size_t>(n));
    for (auto _ : state) {
        lacuna::set_random_state(12345, 67890);
        double error = 0.0;
        int found = 0;
        CLibPamfromdistances(8, n, triangle.data(), start, 5, medoids.data(), ids.data(),
                             &error, &found);
        benchmark::DoNotOptimize(error);
    }
    CLibSetthreads(1);
}
BENCHMARK(BM_Pamfromdistances)
    ->Args({'b', 1})->Args({'r', 1})->Args({'b', 4})
    ->Unit(benchmark::kMillisecond);

// 500 items of 50 features on a 5 x 5 map, 10,000 steps.
void BM_Somcluster(benchmark::State& state) {
    bench_data::Matrix items(500, 50, 0.1, 9);
    bench_data::SomCall som(items, 5);
    for (auto _ : state) benchmark::DoNotOptimize(som(10000));
}
BENCHMARK(BM_Somcluster)->Unit(benchmark::kMillisecond);

// 500 x 50 complete matrix; the data is restored before each run.
void BM_Pca(benchmark::State& state) {
    const bench_data::Matrix original(500, 50, 0.0, 13);
    bench_data::Matrix work(500, 50, 0.0, 13);
    std::vector<double> square_block(50 * 50), singular(50);
    std::vector<double*> square(50);
    for (int k = 0; k < 50; ++k) square[k] = square_block.data() + 50 * k;
    for (auto _ : state) {
        work.copy_values_from(original);
        benchmark::DoNotOptimize(
            CLibPca(500, 50, work.data(), square.data(), singular.data()));
    }
}
BENCHMARK(BM_Pca)->Unit(benchmark::kMillisecond);

}  // namespace
