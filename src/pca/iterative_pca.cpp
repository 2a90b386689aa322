#include "pca/iterative_pca.h"

#include <cmath>
#include <cstddef>

#include "runtime/scratch.h"
#include "numeric/row_matrix.h"
#include "pca/principal_component_analysis.h"

namespace lacuna {
namespace {

bool valid_arguments(const IterativePcaInput& in) {
    if (in.rows < 1 || in.columns < 1) return false;
    const int rank = in.rows < in.columns ? in.rows : in.columns;
    if (in.component_count < 1 || in.component_count > rank) return false;
    if (in.method != static_cast<char>(HoleFill::regularised) &&
        in.method != static_cast<char>(HoleFill::expectation_maximisation)) {
        return false;
    }
    return (in.center == 0 || in.center == 1) && in.tolerance >= 0.0 &&
           in.iteration_limit >= 1;
}

// Every present value finite and every column with one present value at
// least (a column without any has nothing to start its holes from).
bool usable_values(const IterativePcaInput& in, std::size_t& hole_count) {
    hole_count = 0;
    for (int j = 0; j < in.columns; ++j) {
        int present = 0;
        for (int i = 0; i < in.rows; ++i) {
            if (in.mask[i][j] == 0) {
                ++hole_count;
            } else if (!std::isfinite(in.data[i][j])) {
                return false;
            } else {
                ++present;
            }
        }
        if (present == 0) return false;
    }
    return true;
}

// The present values, each hole holding its column's mean of them (sums
// in row order); holes[] lists the holes as i * columns + j, row by row.
void mean_filled(const IterativePcaInput& in, double** filled, std::size_t* holes) {
    for (int j = 0; j < in.columns; ++j) {
        double sum = 0.0;
        int present = 0;
        for (int i = 0; i < in.rows; ++i) {
            if (in.mask[i][j] != 0) {
                sum += in.data[i][j];
                ++present;
            }
        }
        const double mean = sum / present;
        for (int i = 0; i < in.rows; ++i) {
            filled[i][j] = in.mask[i][j] != 0 ? in.data[i][j] : mean;
        }
    }
    std::size_t h = 0;
    for (int i = 0; i < in.rows; ++i) {
        for (int j = 0; j < in.columns; ++j) {
            if (in.mask[i][j] == 0) {
                holes[h++] = static_cast<std::size_t>(i) * in.columns + j;
            }
        }
    }
}

// means[j] = (sum over rows in order of filled[i][j]) / rows, or 0 without
// centring; centred[i][j] = filled[i][j] - means[j].
void centre(int rows, int columns, bool center, double** filled, double* means,
            double** centred) {
    for (int j = 0; j < columns; ++j) means[j] = 0.0;
    if (center) {
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) means[j] += filled[i][j];
        }
        for (int j = 0; j < columns; ++j) means[j] /= rows;
    }
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) centred[i][j] = filled[i][j] - means[j];
    }
}

// The decomposition's outputs, wherever CLibPca's layout puts them.
struct Decomposition {
    bool tall;
    double** data;
    double** square;
    const double* values;
    double score(int i, int s) const { return tall ? data[i][s] : square[i][s]; }
    double component(int s, int j) const { return tall ? square[s][j] : data[s][j]; }
};

// Factor for each kept singular value.  Regularised: the discarded
// components' sum of squares over its degrees of freedom (n p entries, less
// the p means when centred, less the k (n + p - k) parameters of a rank-k
// fit) estimates the noise variance sigma2 of one entry; pure noise gives
// squared singular values about max(n, p) sigma2, so d becomes
// d (1 - max(n, p) sigma2 / d^2), never below 0.  For n >= p this is Josse
// and Husson's (lambda - sigma2) / lambda with lambda = d^2 / n.
void shrink_factors(const IterativePcaInput& in, const double* values, double* factors) {
    const int k = in.component_count;
    const int rank = in.rows < in.columns ? in.rows : in.columns;
    double noise = 0.0;
    if (in.method == static_cast<char>(HoleFill::regularised)) {
        double residual = 0.0;
        for (int s = k; s < rank; ++s) residual += values[s] * values[s];
        const double n = in.rows, p = in.columns, kk = k;
        const double freedom = n * p - (in.center ? p : 0.0) - n * kk - p * kk + kk * kk;
        if (freedom > 0.0) noise = (n > p ? n : p) * (residual / freedom);
    }
    for (int s = 0; s < k; ++s) {
        const double squared = values[s] * values[s];
        if (noise == 0.0) {
            factors[s] = 1.0;
        } else if (squared > noise) {
            factors[s] = 1.0 - noise / squared;
        } else {
            factors[s] = 0.0;
        }
    }
}

void write_outputs(const IterativePcaInput& in, const IterativePcaOutput& out,
                   const Decomposition& pca, double** filled, const double* means,
                   int iterations) {
    const int k = in.component_count;
    for (int i = 0; i < in.rows; ++i) {
        for (int s = 0; s < k; ++s) out.scores[i][s] = pca.score(i, s);
    }
    for (int s = 0; s < k; ++s) {
        for (int j = 0; j < in.columns; ++j) out.components[s][j] = pca.component(s, j);
    }
    const double divisor = in.rows > 1 ? in.rows - 1 : 1;
    for (int s = 0; s < k; ++s) {
        out.singular_values[s] = pca.values[s];
        out.explained_variance[s] = pca.values[s] * pca.values[s] / divisor;
    }
    for (int j = 0; j < in.columns; ++j) out.column_means[j] = means[j];
    for (int i = 0; i < in.rows; ++i) {
        for (int j = 0; j < in.columns; ++j) out.completed[i][j] = filled[i][j];
    }
    *out.iterations = iterations;
}

}  // namespace

IterativePcaOutcome iterative_pca(const IterativePcaInput& in,
                                  const IterativePcaOutput& out) {
    std::size_t hole_count = 0;
    if (!valid_arguments(in) || !usable_values(in, hole_count)) {
        return IterativePcaOutcome::bad_input;
    }
    const int n = in.rows, p = in.columns, k = in.component_count;
    const int rank = n < p ? n : p;
    RowMatrix filled = RowMatrix::rectangle(n, p, false);
    RowMatrix work = RowMatrix::rectangle(n, p, false);
    RowMatrix square = RowMatrix::rectangle(rank, rank, false);
    auto values = Scratch<double>::allocate_int(rank);
    auto means = Scratch<double>::allocate_int(p);
    auto factors = Scratch<double>::allocate_int(k);
    auto holes = Scratch<std::size_t>::allocate(hole_count);
    auto refills = Scratch<double>::allocate(hole_count);
    if (!filled || !work || !square || !values || !means || !factors || !holes ||
        !refills) {
        return IterativePcaOutcome::out_of_memory;
    }
    mean_filled(in, filled.values(), holes.get());

    const Decomposition pca{n >= p, work.values(), square.values(), values.get()};
    IterativePcaOutcome outcome = IterativePcaOutcome::iteration_limit;
    int iteration = 1;
    for (;; ++iteration) {
        centre(n, p, in.center != 0, filled.values(), means.get(), work.values());
        const int status = principal_component_analysis(n, p, work.values(),
                                                        square.values(), values.get());
        if (status == -1) return IterativePcaOutcome::out_of_memory;
        if (status != 0) return IterativePcaOutcome::no_decomposition;
        if (hole_count == 0) {
            outcome = IterativePcaOutcome::converged;
            break;
        }
        // Refill every hole from the k leading components, and measure the
        // change against the centred matrix's sum of squares (the sum of
        // the squared singular values).
        shrink_factors(in, values.get(), factors.get());
        // Both sums are taken over values divided by the largest singular
        // value, so that squares of huge values do not overflow them.
        const double unit = values[0] > 0.0 ? values[0] : 1.0;
        double change = 0.0;
        for (std::size_t h = 0; h < hole_count; ++h) {
            const int i = static_cast<int>(holes[h] / static_cast<std::size_t>(p));
            const int j = static_cast<int>(holes[h] % static_cast<std::size_t>(p));
            double fit = 0.0;
            for (int s = 0; s < k; ++s) fit += (factors[s] * pca.score(i, s)) * pca.component(s, j);
            fit += means[j];
            const double step = (fit - filled[i][j]) / unit;
            change += step * step;
            refills[h] = fit;
        }
        double total = 0.0;
        for (int s = 0; s < rank; ++s) total += (values[s] / unit) * (values[s] / unit);
        // The matrix just decomposed is the one returned, so that scores,
        // components and completed values always belong together.
        if (change <= in.tolerance * total) {
            outcome = IterativePcaOutcome::converged;
            break;
        }
        if (iteration == in.iteration_limit) break;
        for (std::size_t h = 0; h < hole_count; ++h) {
            filled[holes[h] / static_cast<std::size_t>(p)]
                  [holes[h] % static_cast<std::size_t>(p)] = refills[h];
        }
    }
    write_outputs(in, out, pca, filled.values(), means.get(), iteration);
    return outcome;
}

}  // namespace lacuna
