// The headline workloads of the distance kernels on Gaussian blobs, the
// data the peers are measured on: distance matrices, Spearman, k-means,
// k-medoids and the self-organising map, whole calls through the exports.
// Each runs once per iteration with the generator state set first, so
// every iteration does the same work.  Arguments: the lane set of the
// distance kernels (0 plain, 1 SSE2, 2 AVX2; the widest the processor has
// when larger).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "blob_data.h"
#include "export_calls.h"
#include "runtime/parallel_for.h"
#include "lacuna.h"
#include "numeric/lane_set.h"
#include "partition/kcluster_passes.h"

namespace {

using bench_data::Blobs;

// The kernel benchmarks' blobs: 32-bit Mersenne Twister stream.
Blobs blobs(int rows, int columns, int centres, double missing_share, unsigned seed) {
    return Blobs::around_centres<std::mt19937>(rows, columns, centres, seed, missing_share);
}

AdjustOptions none() { return AdjustOptions{0, 0, 0, 0}; }

// Chooses the lane set of range(0) for the run, and says which ran.
class LaneChoice {
public:
    explicit LaneChoice(benchmark::State& state) {
        const auto wanted = static_cast<lacuna::LaneSet>(state.range(0));
        const lacuna::LaneSet set = lacuna::lane_set_available(wanted)
                                        ? wanted
                                        : lacuna::best_lane_set();
        lacuna::force_lane_set(set);
        state.SetLabel(lacuna::lane_set_name(set));
    }
    ~LaneChoice() { lacuna::force_lane_set(lacuna::best_lane_set()); }
};

void lane_args(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
}

// Distance matrix of N items of F features; range(1) the metric,
// range(2) the share of missing values in percent.
void BM_KernelDistanceMatrix(benchmark::State& state) {
    const LaneChoice lanes(state);
    const int n = static_cast<int>(state.range(3));
    const int f = static_cast<int>(state.range(4));
    Blobs items = blobs(n, f, 8, static_cast<double>(state.range(2)) / 100.0, 21);
    const char metric = static_cast<char>(state.range(1));
    AdjustOptions rows = none(), columns = none();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CLibDistancematrix(
            items.rows(), items.columns(), items.data(), items.mask(),
            items.weights(), metric, 0, &rows, &columns));
    }
}
BENCHMARK(BM_KernelDistanceMatrix)
    ->ArgNames({"lanes", "metric", "missing%", "N", "F"})
    ->ArgsProduct({{0, 1, 2}, {'e', 'b', 'c'}, {0}, {4000}, {200}})
    ->ArgsProduct({{0, 2}, {'e', 'c'}, {10}, {4000}, {200}})
    ->ArgsProduct({{0, 2}, {'s'}, {0, 10}, {4000}, {20}})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// The same on threads: range(0) the thread count, range(1) the metric,
// range(2) N, range(3) F; the widest lane set.
void BM_KernelDistanceMatrixThreads(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(2));
    const int f = static_cast<int>(state.range(3));
    Blobs items = blobs(n, f, 8, 0.0, 21);
    const char metric = static_cast<char>(state.range(1));
    AdjustOptions rows = none(), columns = none();
    CLibSetthreads(threads);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CLibDistancematrix(
            items.rows(), items.columns(), items.data(), items.mask(),
            items.weights(), metric, 0, &rows, &columns));
    }
    CLibSetthreads(1);
}
BENCHMARK(BM_KernelDistanceMatrixThreads)
    ->ArgNames({"threads", "metric", "N", "F"})
    ->ArgsProduct({{1, 4, 15}, {'e', 'c'}, {4000}, {200}})
    ->ArgsProduct({{1, 4, 15}, {'s'}, {4000}, {20}})
    ->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

// k-means, N = 100,000, F = 20, one start; range(1) is K.
void BM_KernelKmeans(benchmark::State& state) {
    const LaneChoice lanes(state);
    const int k = static_cast<int>(state.range(1));
    Blobs items = blobs(100000, 20, k, 0.0, 31);
    std::vector<int> ids(items.rows());
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench_data::kmeans_from_fixed_state(items, k, 1, ids.data()));
    }
}
BENCHMARK(BM_KernelKmeans)
    ->ArgNames({"lanes", "K"})
    ->ArgsProduct({{0, 2}, {8, 32}})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// The bindings' default k-means: N = 100,000, F = 20, ten k-means++ starts
// with single moves (most of the time goes to the seedings' sweeps, which
// the triangle inequality prunes); range(0) is K.
void BM_KernelKmeansPlusPlusTenPasses(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    Blobs items = blobs(100000, 20, k, 0.0, 31);
    std::vector<int> ids(items.rows());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            bench_data::kmeans_plus_plus_from_fixed_state(items, k, 10, ids.data()));
    }
}
BENCHMARK(BM_KernelKmeansPlusPlusTenPasses)->ArgName("K")->Arg(8)->Arg(32)
    ->Unit(benchmark::kMillisecond)->Iterations(2);

// The headline call: k-means, N = 100,000, F = 20, K = 8, ten random starts,
// each iterated until it settles (most of the time goes to steps in which
// few items move); range(0) is the thread count.
void BM_KernelKmeansTenPasses(benchmark::State& state) {
    CLibSetthreads(static_cast<int>(state.range(0)));
    Blobs items = blobs(100000, 20, 8, 0.0, 31);
    std::vector<int> ids(items.rows());
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench_data::kmeans_from_fixed_state(items, 8, 10, ids.data()));
    }
    CLibSetthreads(1);
}
BENCHMARK(BM_KernelKmeansTenPasses)->ArgName("threads")->Arg(1)->Arg(15)
    ->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// One k-means reassignment step ready to run: N = 100,000 items of
// F = 20 features around k centres, item i in cluster i mod k, the
// cluster sizes counted.
struct KmeansStep {
    explicit KmeansStep(int k)
        : items(blobs(100000, 20, k, 0.0, 31)), ids(round_robin(items.rows(), k)),
          problem{k,
                  lacuna::ItemView(items.rows(), items.columns(), items.data(),
                                   items.mask(), 0),
                  1, lacuna::CentroidRule::mean},
          workspace(problem, 'e', items.weights(), lacuna::ManyPath::sweep, ids.data(),
                    lacuna::configured_thread_count()) {
        for (int j = 0; j < k; ++j) workspace.cluster_sizes()[j] = 0;
        for (int i = 0; i < items.rows(); ++i) workspace.cluster_sizes()[ids[i]] += 1;
    }
    static std::vector<int> round_robin(int n, int k) {
        std::vector<int> ids(n);
        for (int i = 0; i < n; ++i) ids[i] = i % k;
        return ids;
    }

    Blobs items;
    std::vector<int> ids;
    const lacuna::KclusterProblem problem;
    lacuna::KclusterWorkspace workspace;
};

// One full k-means reassignment step (centroids, then every item compared
// with every centroid: the first step of a pass, which no bound prunes),
// N = 100,000, F = 20; range(1) is K.  Comparable with a peer's time per
// iteration.
void BM_KernelKmeansStep(benchmark::State& state) {
    const LaneChoice lanes(state);
    const int k = static_cast<int>(state.range(1));
    KmeansStep step(k);
    for (auto _ : state) {
        lacuna::kcluster_start_pass(step.workspace, k);
        benchmark::DoNotOptimize(lacuna::kcluster_step(step.problem, step.workspace));
    }
}
BENCHMARK(BM_KernelKmeansStep)
    ->ArgNames({"lanes", "K"})
    ->ArgsProduct({{0, 1, 2}, {8, 32}})
    ->Unit(benchmark::kMillisecond);

// A step once the pass has settled (most of a pass's steps): the bounds
// prove nearly every item stays, and the centroids whose members did not
// change are not recomputed.
void BM_KernelKmeansSettledStep(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    KmeansStep step(k);
    for (int warm = 0; warm < 4; ++warm) lacuna::kcluster_step(step.problem, step.workspace);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lacuna::kcluster_step(step.problem, step.workspace));
    }
}
BENCHMARK(BM_KernelKmeansSettledStep)->ArgName("K")->Arg(8)->Arg(32)
    ->Unit(benchmark::kMillisecond);

// The full step on threads (the widest lane set): range(0) the thread
// count, range(1) K.
void BM_KernelKmeansStepThreads(benchmark::State& state) {
    CLibSetthreads(static_cast<int>(state.range(0)));
    // Built after the thread count is set: the workspace sizes its scratch
    // by it.
    const int k = static_cast<int>(state.range(1));
    KmeansStep step(k);
    for (auto _ : state) {
        lacuna::kcluster_start_pass(step.workspace, k);
        benchmark::DoNotOptimize(lacuna::kcluster_step(step.problem, step.workspace));
    }
    CLibSetthreads(1);
}
BENCHMARK(BM_KernelKmeansStepThreads)
    ->ArgNames({"threads", "K"})
    ->ArgsProduct({{1, 4, 15}, {8, 32}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// k-medoids, N = 4,000, F = 20, K = 8, 10 starts, distance matrix included.
void BM_KernelKmedoids(benchmark::State& state) {
    const LaneChoice lanes(state);
    Blobs items = blobs(4000, 20, 8, 0.0, 41);
    std::vector<int> ids(items.rows()), numbers(items.rows());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            bench_data::kmedoids_from_fixed_state(items, 8, 10, ids.data(), numbers.data()));
    }
}
BENCHMARK(BM_KernelKmedoids)->ArgNames({"lanes"})->Apply(lane_args);

// The same on threads (the widest lane set): range(0) the thread count.
void BM_KernelKmedoidsThreads(benchmark::State& state) {
    Blobs items = blobs(4000, 20, 8, 0.0, 41);
    std::vector<int> ids(items.rows()), numbers(items.rows());
    CLibSetthreads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            bench_data::kmedoids_from_fixed_state(items, 8, 10, ids.data(), numbers.data()));
    }
    CLibSetthreads(1);
}
BENCHMARK(BM_KernelKmedoidsThreads)
    ->ArgNames({"threads"})->Arg(1)->Arg(4)->Arg(15)
    ->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Item weights, N = 4,000, F = 20, Euclidean, cutoff 0.1 of the typical
// distance: the weights buffer is refilled before every call.
void BM_KernelWeights(benchmark::State& state) {
    const LaneChoice lanes(state);
    Blobs items = blobs(4000, 20, 8, 0.0, 61);
    std::vector<double> weights(items.rows());
    AdjustOptions rows = none(), columns = none();
    for (auto _ : state) {
        for (double& w : weights) w = 1.0;
        benchmark::DoNotOptimize(CLibCalculate_weights(
            items.rows(), items.columns(), items.data(), items.mask(), weights.data(), 0,
            'e', 2.0, 1.0, &rows, &columns));
    }
}
BENCHMARK(BM_KernelWeights)->ArgNames({"lanes"})->Apply(lane_args);

// SOM on a 10 x 10 grid, N = 10,000, F = 20, 100,000 steps.
void BM_KernelSom(benchmark::State& state) {
    const LaneChoice lanes(state);
    Blobs items = blobs(10000, 20, 8, 0.0, 51);
    bench_data::SomCall som(items, 10);
    for (auto _ : state) benchmark::DoNotOptimize(som(100000));
}
BENCHMARK(BM_KernelSom)->ArgNames({"lanes"})->Apply(lane_args);

}  // namespace
