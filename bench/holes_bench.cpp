// What missing values cost: each workload through its export on Gaussian
// blobs with every value present and with 5% and 20% of the values missing
// at random (the mask drawn with the values, fixed seeds), one thread.
// bench/holes_table.py runs this and prints each workload's times and the
// worse of its two ratios to complete data.
//
// The k-means row is one call from a start that is already the answer
// (item i in cluster i mod 8, the blob it was drawn around), passes 0: the
// centroids once, then one reassignment step that moves no item, with the
// call's own setup (the data checks and scratch).
#include <benchmark/benchmark.h>

#include <vector>

#include "blob_data.h"
#include "export_calls.h"
#include "lacuna.h"

namespace {

using bench_data::Blobs;

AdjustOptions none() { return AdjustOptions{0, 0, 0, 0}; }

double share(const benchmark::State& state) {
    return static_cast<double>(state.range(0)) / 100.0;
}

void missing_args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"missing%"})->Arg(0)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
}

// range(1) items, range(2) features, range(3) metric.
void BM_HolesDistanceMatrix(benchmark::State& state) {
    Blobs items = Blobs::around_centres(static_cast<int>(state.range(1)),
                                        static_cast<int>(state.range(2)), 8, 101,
                                        share(state));
    const char metric = static_cast<char>(state.range(3));
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench_data::distance_matrix_call(items, metric));
    }
}
BENCHMARK(BM_HolesDistanceMatrix)
    ->ArgNames({"missing%", "N", "F", "metric"})
    ->ArgsProduct({{0, 5, 20}, {3000}, {200}, {'e', 'c', 'a', 'u', 'x'}})
    ->ArgsProduct({{0, 5, 20}, {3000}, {50}, {'s'}})
    ->ArgsProduct({{0, 5, 20}, {1000}, {50}, {'k'}})
    ->Unit(benchmark::kMillisecond);

// k-means, 50,000 items of 20 features, K = 8, from the blobs' own
// partition (see the header).
void BM_HolesKmeansStep(benchmark::State& state) {
    constexpr int kClusters = 8;
    Blobs items = Blobs::around_centres(50000, 20, kClusters, 102, share(state));
    std::vector<int> start(items.rows()), ids(items.rows());
    for (int i = 0; i < items.rows(); ++i) start[i] = i % kClusters;
    AdjustOptions rows = none(), columns = none();
    for (auto _ : state) {
        state.PauseTiming();
        ids = start;
        state.ResumeTiming();
        double error = 0.0;
        int found = 0;
        CLibKcluster(kClusters, items.rows(), items.columns(), items.data(), items.mask(),
                     items.weights(), 0, 0, 'a', 'e', ids.data(), &rows, &columns, &error,
                     &found);
        benchmark::DoNotOptimize(error);
    }
    // 0 when the call was the one step the header says.
    int moved = 0;
    for (int i = 0; i < items.rows(); ++i) moved += ids[i] != start[i] ? 1 : 0;
    state.counters["moved"] = moved;
}
BENCHMARK(BM_HolesKmeansStep)->Apply(missing_args);

// 5,000 items of 20 features, Euclidean, the whole call data to tree;
// range(1) the method.
void BM_HolesTree(benchmark::State& state) {
    Blobs items = Blobs::around_centres(5000, 20, 8, 103, share(state));
    const char method = static_cast<char>(state.range(1));
    bench_data::TreeCall tree(items);
    for (auto _ : state) benchmark::DoNotOptimize(tree('e', method));
}
BENCHMARK(BM_HolesTree)
    ->ArgNames({"missing%", "method"})
    ->ArgsProduct({{0, 5, 20}, {'a', 's', 'c'}})
    ->Unit(benchmark::kMillisecond);

// An 8 x 8 map trained on 10,000 items of 20 features for 50,000 steps,
// then every item assigned; the generator state set before each run.
void BM_HolesSom(benchmark::State& state) {
    Blobs items = Blobs::around_centres(10000, 20, 8, 104, share(state));
    bench_data::SomCall som(items, 8);
    for (auto _ : state) benchmark::DoNotOptimize(som(50000));
}
BENCHMARK(BM_HolesSom)->Apply(missing_args);

}  // namespace

BENCHMARK_MAIN();
