// PCA with missing values: CLibIterativePca against mean filling followed
// by one plain decomposition (CLibPca) and a rank-k refill, on a low-rank
// matrix (rank k, unit-variance factors, noise 0.05) with 10% of its
// values held out.  Each run reports the RMSE on the held-out values as a
// counter beside its time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "lacuna.h"

namespace {

// A synthetic matrix with known answers: truth keeps every value, data has the held-out ones
// blanked, and mask is 1 where a value is present. data_rows and mask_rows are the row-pointer
// tables passed to the C calls; they point into data and mask, so a copy of the struct would still
// point at the original's rows.
struct HeldOut {
    int rows, columns, rank;
    std::vector<std::vector<double>> truth, data;
    std::vector<std::vector<int>> mask;
    std::vector<double*> data_rows;
    std::vector<int*> mask_rows;

    // data is initialised from the member truth, which works because truth is declared before it;
    // keep that order.
    HeldOut(int rows, int columns, int rank)
        : rows(rows), columns(columns), rank(rank),
          truth(rows, std::vector<double>(columns)), data(truth),
          mask(rows, std::vector<int>(columns, 1)) {
        // The seed is fixed and every draw comes from this one engine, so equal sizes and rank
        // give the same matrix and the same holes. That makes the RMSE of the two benchmarks
        // comparable; adding or reordering draws changes all the figures.
        std::mt19937_64 engine(1226);
        std::normal_distribution<double> normal;
        std::bernoulli_distribution held_out(0.1);
        std::vector<std::vector<double>> left(rows, std::vector<double>(rank)),
            right(rank, std::vector<double>(columns));
        for (auto& row : left)
            for (double& v : row) v = normal(engine);
        for (auto& row : right)
            for (double& v : row) v = normal(engine);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j) {
                // Each column gets its own offset from 3 to 9, so centring matters: column 9
                // starts at 3 + 9 % 7 = 5 before noise and factors are added.
                double v = 3.0 + j % 7 + 0.05 * normal(engine);
                for (int s = 0; s < rank; ++s) v += left[i][s] * right[s][j];
                truth[i][j] = v;
                const bool hole = held_out(engine);
                mask[i][j] = hole ? 0 : 1;
                // NAN makes a hole that is read without checking the mask spread into any sum that
                // uses it.
                data[i][j] = hole ? NAN : v;
            }
        // The pointers are taken once the rows have their final size; resizing a row later would
        // leave them dangling.
        for (auto& row : data) data_rows.push_back(row.data());
        for (auto& row : mask) mask_rows.push_back(row.data());
    }

    // Scores the held-out cells alone, so it needs at least one hole. Errors of 0.3 and 0.4 on two
    // holes give sqrt(0.25 / 2), about 0.354. The truth includes the 0.05 noise, so even an exact
    // recovery of the low-rank part scores about 0.05, not 0.
    double rmse(const std::vector<std::vector<double>>& filled) const {
        double sum = 0.0;
        long count = 0;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j)
                if (!mask[i][j]) {
                    sum += (filled[i][j] - truth[i][j]) * (filled[i][j] - truth[i][j]);
                    ++count;
                }
        return std::sqrt(sum / count);
    }
};

// Row-pointer table over m, which keeps ownership: m must outlive the table and its rows must not
// be resized.
std::vector<double*> pointers(std::vector<std::vector<double>>& m) {
    std::vector<double*> p;
    for (auto& row : m) p.push_back(row.data());
    return p;
}

// range(0) x range(1), rank range(2); range(3) the method ('r' or 'e').
void BM_IterativePca(benchmark::State& state) {
    HeldOut problem(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<int>(state.range(2)));
    const int n = problem.rows, p = problem.columns, k = problem.rank;
    std::vector<std::vector<double>> scores(n, std::vector<double>(k)),
        components(k, std::vector<double>(p)), completed(n, std::vector<double>(p));
    std::vector<double> values(k), variance(k), means(p);
    auto score_rows = pointers(scores), component_rows = pointers(components),
         completed_rows = pointers(completed);
    int iterations = 0, status = 0;
    for (auto _ : state) {
        // The output buffers are allocated once, outside the timing, and reused by each iteration;
        // the status, the iteration count and the completed matrix read after the loop are those
        // of the last one.
        status = CLibIterativePca(n, p, problem.data_rows.data(), problem.mask_rows.data(), k,
                                  static_cast<char>(state.range(3)), 1, 1e-6, 1000,
                                  score_rows.data(), component_rows.data(), values.data(),
                                  variance.data(), means.data(), completed_rows.data(),
                                  &iterations);
        benchmark::DoNotOptimize(completed_rows.data());
    }
    // 1 is the only status accepted as converged; anything else marks the run as failed.
    if (status != 1) state.SkipWithError("did not converge");
    state.counters["rmse"] = problem.rmse(completed);
    state.counters["iterations"] = iterations;
}
BENCHMARK(BM_IterativePca)
    ->Args({1000, 50, 5, 'r'})->Args({1000, 50, 5, 'e'})
    ->Args({5000, 100, 10, 'r'})->Args({100, 2000, 5, 'r'})
    ->Unit(benchmark::kMillisecond);

// Column means into the holes, one plain decomposition of the centred
// matrix, the holes refilled from its first k components.
void BM_MeanFillThenPca(benchmark::State& state) {
    const HeldOut problem(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                          static_cast<int>(state.range(2)));
    const int n = problem.rows, p = problem.columns, k = problem.rank;
    // The number of components of the full decomposition, min(n, p), which sizes square and
    // values. It is not problem.rank: that is k, the number used for the refill.
    const int rank = n < p ? n : p;
    std::vector<std::vector<double>> work(n, std::vector<double>(p)),
        square(rank, std::vector<double>(rank)), completed(n, std::vector<double>(p));
    std::vector<double> values(rank), means(p);
    auto work_rows = pointers(work), square_rows = pointers(square);
    for (auto _ : state) {
        for (int j = 0; j < p; ++j) {
            double sum = 0.0;
            int count = 0;
            for (int i = 0; i < n; ++i)
                if (problem.mask[i][j]) sum += problem.data[i][j], ++count;
            const double present_mean = sum / count;
            double all = 0.0;
            for (int i = 0; i < n; ++i) {
                completed[i][j] = problem.mask[i][j] ? problem.data[i][j] : present_mean;
                all += completed[i][j];
            }
            // Filling with the mean leaves the mean unchanged up to rounding: present values 2 and
            // 4 with one hole become 2, 4, 3, whose mean is again 3.
            means[j] = all / n;
            // work has to be rebuilt on every iteration, because CLibPca replaces the centred
            // matrix in it with one of the two factors.
            for (int i = 0; i < n; ++i) work[i][j] = completed[i][j] - means[j];
        }
        CLibPca(n, p, work_rows.data(), square_rows.data(), values.data());
        // The shape decides which factor landed where. For 1000 x 50, work holds the scores by row
        // and square (50 x 50) the components; for 100 x 2000, square (100 x 100) holds the scores
        // and work the components.
        const bool tall = n >= p;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < p; ++j) {
                // Present cells keep their observed values; the fit replaces only the mean put
                // into the holes.
                if (problem.mask[i][j]) continue;
                double fit = 0.0;
                // Stops at k of the rank components, so k must not exceed min(n, p).
                for (int s = 0; s < k; ++s)
                    fit += tall ? work[i][s] * square[s][j] : square[i][s] * work[s][j];
                // The decomposition saw centred columns, so the mean is added back.
                completed[i][j] = fit + means[j];
            }
        benchmark::DoNotOptimize(completed.data());
    }
    state.counters["rmse"] = problem.rmse(completed);
}
BENCHMARK(BM_MeanFillThenPca)
    ->Args({1000, 50, 5})->Args({5000, 100, 10})->Args({100, 2000, 5})
    ->Unit(benchmark::kMillisecond);

}  // namespace
