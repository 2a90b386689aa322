// Distance measures between two items of n features (a tenth missing), and
// whole distance matrices.
#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "numeric/distance_measure.h"
#include "numeric/distance_matrix.h"

namespace {

// Times one distance call per iteration on a small fixed matrix of 16 items, with range(0) as the
// number of features. The data, the measure and the view are built once before the loop, so their
// setup stays out of the timing. Rounding has to come before the view is built, so that the timed
// calls see the rounded values.
void measure_pairs(benchmark::State& state, char metric, bool whole_numbers) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kItems = 16;
    bench_data::Matrix items(kItems, n, 0.1, 7);
    if (whole_numbers) items.round_values();
    const lacuna::DistanceMeasure distance(metric, items.weights(), n);
    const lacuna::ItemView view(kItems, n, items.data(), items.mask(), 0);
    int a = 0;
    for (auto _ : state) {
        // Steps through 16 ordered pairs and then repeats: a = 0 gives b = 5, a = 11 wraps to b =
        // 0 and a = 15 to b = 4. The offset is not a multiple of 16, so an item is never measured
        // against itself.
        const int b = (a + 5) % kItems;
        benchmark::DoNotOptimize(distance(view, a, view, b));
        a = (a + 1) % kItems;
    }
}

void BM_Euclidean(benchmark::State& s) { measure_pairs(s, 'e', false); }
void BM_Cityblock(benchmark::State& s) { measure_pairs(s, 'b', false); }
void BM_Pearson(benchmark::State& s) { measure_pairs(s, 'c', false); }
void BM_AbsPearson(benchmark::State& s) { measure_pairs(s, 'a', false); }
void BM_Uncentered(benchmark::State& s) { measure_pairs(s, 'u', false); }
void BM_AbsUncentered(benchmark::State& s) { measure_pairs(s, 'x', false); }
void BM_Spearman(benchmark::State& s) { measure_pairs(s, 's', false); }
void BM_Kendall(benchmark::State& s) { measure_pairs(s, 'k', false); }
// Same metric, seed and gaps as BM_Kendall, so at equal lengths the two differ only in the
// rounding.
void BM_KendallTies(benchmark::State& s) { measure_pairs(s, 'k', true); }

BENCHMARK(BM_Euclidean)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Cityblock)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Pearson)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_AbsPearson)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Uncentered)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_AbsUncentered)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Spearman)->Arg(10)->Arg(50)->Arg(100)->Arg(300)->Arg(600)->Arg(1000)->Arg(5000);
BENCHMARK(BM_Kendall)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Arg(1000);
BENCHMARK(BM_KendallTies)->Arg(10)->Arg(100)->Arg(1000);

// 1,000 items of 50 features; range(1) is the metric code.
void BM_DistanceMatrix(benchmark::State& state) {
    bench_data::Matrix items(1000, 50, 0.1, 11);
    // The metric character travels as an integer argument: 'e' arrives as 101 and the cast turns
    // it back.
    const char metric = static_cast<char>(state.range(0));
    for (auto _ : state) {
        // The matrix is local to the loop body, so each iteration also times its destruction.
        lacuna::DistanceMatrix m = lacuna::build_distance_matrix(
            items.rows(), items.columns(), items.data(), items.mask(),
            items.weights(), metric, 0);
        benchmark::DoNotOptimize(m.rows());
    }
}
BENCHMARK(BM_DistanceMatrix)
    ->Arg('e')->Arg('c')->Arg('s')->Arg('k')->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// 3,000 items of range(2) features under Spearman, one thread; range(0) is
// the percentage of values missing (0, 5, 20): pairs with gaps rank over
// their shared features; range(1) 1 rounds the values to whole numbers
// (0 .. 9, so every item has ties).
void BM_SpearmanMatrixWithGaps(benchmark::State& state) {
    // A percentage of 5 becomes a share of 0.05. With the seed fixed, runs of equal share and
    // width start from the same values and gaps, whether or not they are then rounded.
    bench_data::Matrix items(3000, static_cast<int>(state.range(2)),
                             static_cast<double>(state.range(0)) / 100.0, 13);
    if (state.range(1) != 0) items.round_values();
    for (auto _ : state) {
        lacuna::DistanceMatrix m = lacuna::build_distance_matrix(
            items.rows(), items.columns(), items.data(), items.mask(),
            items.weights(), 's', 0);
        benchmark::DoNotOptimize(m.rows());
    }
}
// Arguments are in the order missing percentage, rounding flag, features: {5, 1, 200} is 5 %
// missing, rounded, 200 features.
BENCHMARK(BM_SpearmanMatrixWithGaps)
    ->Args({0, 0, 50})->Args({5, 0, 50})->Args({20, 0, 50})
    ->Args({0, 1, 50})->Args({5, 1, 50})->Args({20, 1, 50})
    ->Args({0, 0, 200})->Args({5, 0, 200})->Args({20, 0, 200})
    ->Args({0, 1, 200})->Args({5, 1, 200})->Args({20, 1, 200})
    ->Unit(benchmark::kMillisecond);

}  // namespace
