// Iterative PCA with missing values (CLibIterativePca): the plain
// decomposition's bits on complete data, recovery of held-out values of a
// low-rank matrix far better than mean filling, the fixed point it
// settles on, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dense_matrix.h"
#include "lacuna.h"

namespace {

using lacuna_test::DenseMatrix;

// Every output buffer starts at this value, so one the call left alone can be told from one it
// wrote. It is negative, so an untouched matrix has a max_abs of 9876.5, which is -sentinel.
constexpr double sentinel = -9876.5;

// Presence flags in the row-pointer form the C interface takes: 1 for a present value, 0 for a
// hole, all present at first. The pointers lead into this object's own rows, so a copy would still
// point at the source's flags; pass it by reference. A move keeps the inner buffers, and with them
// the pointers.
struct Mask {
    Mask(int rows, int columns)
        : rows(rows, std::vector<int>(static_cast<std::size_t>(columns), 1)) {
        // The parameter rows hides the member, hence this->. The pointers are taken once the rows
        // have their final size, and no row may be resized afterwards.
        for (auto& row : this->rows) pointers.push_back(row.data());
    }
    std::vector<std::vector<int>> rows;
    std::vector<int*> pointers;
    int& operator()(int i, int j) { return rows[i][j]; }
};

// All outputs of one call, sized for k components: scores are rows x k, components k x columns,
// and completed has the shape of the data.
struct Fit {
    // The tests below expect 1 when the iteration settled, 0 when the limit stopped it, -2 for
    // refused arguments, and accept -3 for values that overflow.
    int status = 0;
    DenseMatrix scores, components, completed;
    std::vector<double> values, variance, means;
    // No run can report -1 iterations, so it marks a count that was not written.
    int iterations = -1;
    Fit(int rows, int columns, int k)
        : scores(rows, k, sentinel), components(k, columns, sentinel),
          completed(rows, columns, sentinel), values(k, sentinel), variance(k, sentinel),
          means(columns, sentinel) {}
};

// The data is taken by value because the call needs writable row pointers; the caller's matrix
// stays as it was and can serve several fits.
Fit iterative(DenseMatrix data, Mask& mask, int k, char method = 'r', int center = 1,
              double tolerance = 1e-12, int limit = 2000) {
    // Only the buffer sizes are clamped: a negative k would turn into a huge vector length. The
    // call below still gets k as given, so that its own check is what gets tested.
    Fit f(data.rows(), data.columns(), std::max(k, 0));
    f.status = CLibIterativePca(data.rows(), data.columns(), data.pointers(),
                                mask.pointers.data(), k, method, center, tolerance, limit,
                                f.scores.pointers(), f.components.pointers(),
                                f.values.data(), f.variance.data(), f.means.data(),
                                f.completed.pointers(), &f.iterations);
    return f;
}

// Comparing the bytes is stricter than ==: 0.0 and -0.0 differ, while a NaN equals another with
// the same bits.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_bits(const DenseMatrix& a, const DenseMatrix& b) {
    // The loops follow the shape of a alone, so b must have at least that many rows and columns.
    for (int i = 0; i < a.rows(); ++i)
        for (int j = 0; j < a.columns(); ++j)
            if (!same_bits(a(i, j), b(i, j))) return false;
    return true;
}

// A rank-`rank` matrix (scores times loadings, both standard normal) plus
// a column offset and noise of the given spread.
DenseMatrix low_rank(int rows, int columns, int rank, double noise, std::mt19937_64& engine) {
    // The engine is drawn from in a fixed order: left, right, then one draw per cell for the
    // noise, even when noise is 0. Changing the order changes the matrices and all that later
    // comes from the same engine.
    std::normal_distribution<double> normal;
    DenseMatrix left(rows, rank), right(rank, columns);
    for (int i = 0; i < rows; ++i)
        for (int s = 0; s < rank; ++s) left(i, s) = normal(engine);
    for (int s = 0; s < rank; ++s)
        for (int j = 0; j < columns; ++j) right(s, j) = normal(engine);
    DenseMatrix a = multiply(left, right);
    // The offsets run from 3 to 7 and repeat every five columns; column 7 gets 3 + 2 = 5. They
    // keep the column means away from zero, so that centring matters.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) a(i, j) += 3.0 + j % 5 + noise * normal(engine);
    return a;
}

// Each cell is missing with the given probability on its own, so the number of holes varies and no
// column is guaranteed a present value. Callers keep the fraction small for the rows they have.
Mask holes_at_random(int rows, int columns, double fraction, std::mt19937_64& engine) {
    std::bernoulli_distribution missing(fraction);
    Mask mask(rows, columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) mask(i, j) = missing(engine) ? 0 : 1;
    return mask;
}

// On complete data the outputs are the first k of CLibPca's on the data
// centred with column means summed in row order, bit for bit.
TEST(IterativePca, CompleteDataGivesThePlainDecompositionsBits) {
    std::mt19937_64 engine(41);
    // Tall, wide and square shapes, a single row and a single column, and two larger ones.
    for (auto [rows, columns] : {std::pair{6, 4}, {3, 5}, {4, 4}, {1, 5}, {5, 1}, {40, 7},
                                 {7, 40}}) {
        const DenseMatrix a = DenseMatrix::random(rows, columns, engine);
        const int rank = std::min(rows, columns);
        for (int center : {0, 1}) {
            DenseMatrix centred(a);
            // Without centring these stay 0.0, which is also what the call must then report as
            // means.
            std::vector<double> means(columns, 0.0);
            if (center) {
                // Summing in another order could round differently, and the comparison below is of
                // bits.
                for (int i = 0; i < rows; ++i)
                    for (int j = 0; j < columns; ++j) means[j] += a(i, j);
                for (int j = 0; j < columns; ++j) means[j] /= rows;
                for (int i = 0; i < rows; ++i)
                    for (int j = 0; j < columns; ++j) centred(i, j) = a(i, j) - means[j];
            }
            DenseMatrix plain(centred), square(rank, rank);
            std::vector<double> values(rank);
            ASSERT_EQ(CLibPca(rows, columns, plain.pointers(), square.pointers(),
                              values.data()), 0);
            // CLibPca leaves its result in two places that swap roles with the shape. For 6 x 4,
            // plain (6 x 4) holds the scores and square (4 x 4) the components; for 3 x 5, plain
            // (3 x 5) holds the components and square (3 x 3) the scores. Equal sides count as
            // tall.
            const bool tall = rows >= columns;
            const DenseMatrix& scores = tall ? plain : square;
            const DenseMatrix& components = tall ? square : plain;
            for (int k = 1; k <= rank; ++k) {
                SCOPED_TRACE(testing::Message() << rows << " x " << columns << " center "
                                                << center << " k " << k);
                Mask mask(rows, columns);
                // Odd k takes one method and even k the other: without holes both must give the
                // same plain result, and in a single iteration.
                const Fit f = iterative(a, mask, k, k % 2 ? 'r' : 'e', center);
                ASSERT_EQ(f.status, 1);
                EXPECT_EQ(f.iterations, 1);
                EXPECT_TRUE(same_bits(f.completed, a));
                for (int j = 0; j < columns; ++j) EXPECT_TRUE(same_bits(f.means[j], means[j]));
                for (int s = 0; s < k; ++s) {
                    EXPECT_TRUE(same_bits(f.values[s], values[s]));
                    // The variance is the squared singular value over rows - 1, so 5 for six rows.
                    // A single row would divide by zero and takes 1 instead.
                    const double divisor = rows > 1 ? rows - 1 : 1;
                    EXPECT_TRUE(same_bits(f.variance[s], values[s] * values[s] / divisor));
                    for (int i = 0; i < rows; ++i)
                        EXPECT_TRUE(same_bits(f.scores(i, s), scores(i, s)));
                    for (int j = 0; j < columns; ++j)
                        EXPECT_TRUE(same_bits(f.components(s, j), components(s, j)));
                }
            }
        }
    }
}

// Mean filling followed by the plain decomposition, refilled from its k
// leading components: the baseline the iteration must beat.
double mean_fill_rmse(const DenseMatrix& truth, Mask& mask, int k) {
    // Every column needs a present value and the mask at least one hole, or the divisions by count
    // are 0 / 0. The matrix must also have at least as many rows as columns, since the refill
    // reads the scores from filled and the components from square.
    const int rows = truth.rows(), columns = truth.columns();
    DenseMatrix filled(truth);
    std::vector<double> means(columns, 0.0);
    for (int j = 0; j < columns; ++j) {
        double sum = 0.0;
        int count = 0;
        for (int i = 0; i < rows; ++i)
            if (mask(i, j)) sum += truth(i, j), ++count;
        for (int i = 0; i < rows; ++i)
            if (!mask(i, j)) filled(i, j) = sum / count;
        // The mean is taken again over the filled column, because that is the matrix being
        // decomposed. With 2 and 4 present, the hole gets 3 and the mean stays 3, up to rounding.
        double all = 0.0;
        for (int i = 0; i < rows; ++i) all += filled(i, j);
        means[j] = all / rows;
        for (int i = 0; i < rows; ++i) filled(i, j) -= means[j];
    }
    const int rank = std::min(rows, columns);
    DenseMatrix square(rank, rank);
    std::vector<double> values(rank);
    // EXPECT rather than ASSERT, which returns without a value and so does not compile in a
    // function that returns double.
    EXPECT_EQ(CLibPca(rows, columns, filled.pointers(), square.pointers(), values.data()), 0);
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            if (mask(i, j)) continue;
            // The decomposition saw centred columns, so the fit starts from the mean and adds the
            // k leading products of score and component.
            double fit = means[j];
            for (int s = 0; s < k; ++s) fit += filled(i, s) * square(s, j);
            sum += (fit - truth(i, j)) * (fit - truth(i, j));
            ++count;
        }
    return std::sqrt(sum / count);
}

// Root mean square error over the holes alone; the mask must have at least one, or the result is
// NaN.
double hole_rmse(const DenseMatrix& truth, Mask& mask, const DenseMatrix& completed) {
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < truth.rows(); ++i)
        for (int j = 0; j < truth.columns(); ++j)
            if (!mask(i, j)) {
                sum += (completed(i, j) - truth(i, j)) * (completed(i, j) - truth(i, j));
                ++count;
            }
    return std::sqrt(sum / count);
}

TEST(IterativePca, RecoversHeldOutValuesOfALowRankMatrix) {
    std::mt19937_64 engine(2012);
    const DenseMatrix truth = low_rank(200, 30, 3, 0.01, engine);
    Mask mask = holes_at_random(200, 30, 0.10, engine);
    DenseMatrix data(truth);
    // A NaN behind each hole would spread through any sum that read it, so the recovery cannot
    // lean on the hidden truth.
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 30; ++j)
            if (!mask(i, j)) data(i, j) = std::numeric_limits<double>::quiet_NaN();
    const double baseline = mean_fill_rmse(truth, mask, 3);
    for (char method : {'r', 'e'}) {
        const Fit f = iterative(data, mask, 3, method, 1, 1e-12, 2000);
        ASSERT_EQ(f.status, 1) << method;
        const double rmse = hole_rmse(truth, mask, f.completed);
        // The iteration must be at least five times as accurate as the baseline.
        EXPECT_LE(5.0 * rmse, baseline) << method << ": " << rmse << " against " << baseline;
        // Present values come back as given.
        for (int i = 0; i < 200; ++i)
            for (int j = 0; j < 30; ++j)
                if (mask(i, j)) EXPECT_TRUE(same_bits(f.completed(i, j), truth(i, j)));
    }
}

// The unshrunk iteration settles where every hole is the rank-k fit of the
// matrix it completes (a fixed point), checked against the outputs
// themselves; the first iteration alone is the mean-filled matrix's.
TEST(IterativePca, SettlesOnAFixedPointOfItsOwnDecomposition) {
    std::mt19937_64 engine(7);
    for (auto [rows, columns] : {std::pair{60, 8}, {8, 60}}) {
        const DenseMatrix truth = low_rank(rows, columns, 2, 0.1, engine);
        Mask mask = holes_at_random(rows, columns, 0.15, engine);
        // The tolerance is tiny so that the iteration runs on until it has all but stopped moving;
        // status 1 then shows that it settled before the limit of 5000.
        const Fit f = iterative(truth, mask, 2, 'e', 1, 1e-20, 5000);
        ASSERT_EQ(f.status, 1);
        EXPECT_GT(f.iterations, 1);
        // The largest gap, over the holes, between the completed value and the fit rebuilt from
        // the returned means, scores and components.
        double worst = 0.0;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j) {
                if (mask(i, j)) continue;
                double fit = f.means[j];
                for (int s = 0; s < 2; ++s) fit += f.scores(i, s) * f.components(s, j);
                worst = std::max(worst, std::fabs(fit - f.completed(i, j)));
            }
        EXPECT_LE(worst, 1e-8) << rows << " x " << columns;

        // One iteration at zero tolerance ends at the limit, hence status 0. The completed matrix
        // is then the one that was decomposed, with present-value means in its holes, not yet
        // refilled from the fit.
        const Fit once = iterative(truth, mask, 2, 'r', 1, 0.0, 1);
        EXPECT_EQ(once.status, 0);
        EXPECT_EQ(once.iterations, 1);
        for (int j = 0; j < columns; ++j) {
            double sum = 0.0;
            int count = 0;
            for (int i = 0; i < rows; ++i)
                if (mask(i, j)) sum += truth(i, j), ++count;
            for (int i = 0; i < rows; ++i)
                if (!mask(i, j)) EXPECT_TRUE(same_bits(once.completed(i, j), sum / count));
        }
    }
}

// Regularisation shrinks the fit towards the means: on pure noise with a
// component too many, the regularised holes stay nearer the column means
// than the unshrunk ones.
TEST(IterativePca, RegularisationKeepsNoiseOutOfTheHoles) {
    std::mt19937_64 engine(99);
    // One real component under noise of unit spread, fitted with four, so three of them have
    // mostly noise to follow.
    const DenseMatrix noise = low_rank(80, 12, 1, 1.0, engine);
    Mask mask = holes_at_random(80, 12, 0.2, engine);
    const Fit regularised = iterative(noise, mask, 4, 'r', 1, 1e-10, 5000);
    const Fit plain = iterative(noise, mask, 4, 'e', 1, 1e-10, 5000);
    // Either ending will do here, settled or stopped by the limit; only a refusal fails.
    ASSERT_GE(regularised.status, 0);
    ASSERT_GE(plain.status, 0);
    EXPECT_LT(hole_rmse(noise, mask, regularised.completed),
              hole_rmse(noise, mask, plain.completed));
}

// Values behind holes are never read, and the thread count changes no bit
// (the matrix is large enough for the decomposition to split its steps).
TEST(IterativePca, IgnoresHiddenValuesAndThreadCount) {
    std::mt19937_64 engine(5);
    const int rows = 1500, columns = 64;
    const DenseMatrix truth = low_rank(rows, columns, 4, 0.05, engine);
    Mask mask = holes_at_random(rows, columns, 0.1, engine);
    DenseMatrix hidden(truth);
    // The reference run keeps the true values behind its holes and this one has infinities there,
    // so equal bits show that neither was used.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            if (!mask(i, j)) hidden(i, j) = std::numeric_limits<double>::infinity();
    // Twelve iterations may or may not settle, so the two statuses are compared with each other
    // and not with a fixed value.
    const Fit reference = iterative(truth, mask, 4, 'r', 1, 1e-9, 12);
    CLibSetthreads(4);
    const Fit threaded = iterative(hidden, mask, 4, 'r', 1, 1e-9, 12);
    // Set back before the first ASSERT, which leaves the test on failure and would otherwise pass
    // four threads on to the tests that follow.
    CLibSetthreads(1);
    ASSERT_EQ(reference.status, threaded.status);
    EXPECT_EQ(reference.iterations, threaded.iterations);
    EXPECT_TRUE(same_bits(reference.completed, threaded.completed));
    EXPECT_TRUE(same_bits(reference.scores, threaded.scores));
    EXPECT_TRUE(same_bits(reference.components, threaded.components));
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(same_bits(reference.values[s], threaded.values[s]));
}

TEST(IterativePca, RefusesWhatItCannotWorkWithAndWritesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case departs from a valid call in one respect, so a refusal can be traced to that
    // argument.
    struct Case {
        const char* what;
        int rows, columns, k;
        char method;
        int center;
        double tolerance;
        int limit;
        int bad_row, bad_column;  // a present value made infinite (-1: none)
        int empty_column;         // a column without present values (-1: none)
    };
    const Case cases[] = {
        {"no rows", 0, 3, 1, 'r', 1, 1e-6, 10, -1, -1, -1},
        {"no columns", 3, 0, 1, 'r', 1, 1e-6, 10, -1, -1, -1},
        {"no component", 5, 3, 0, 'r', 1, 1e-6, 10, -1, -1, -1},
        {"more components than the rank", 5, 3, 4, 'r', 1, 1e-6, 10, -1, -1, -1},
        {"unknown method", 5, 3, 2, 'x', 1, 1e-6, 10, -1, -1, -1},
        {"center neither 0 nor 1", 5, 3, 2, 'r', 2, 1e-6, 10, -1, -1, -1},
        {"negative tolerance", 5, 3, 2, 'e', 1, -1.0, 10, -1, -1, -1},
        {"tolerance not a number", 5, 3, 2, 'e', 1, nan, 10, -1, -1, -1},
        {"no iteration", 5, 3, 2, 'r', 0, 1e-6, 0, -1, -1, -1},
        {"an infinite present value", 5, 3, 2, 'r', 1, 1e-6, 10, 2, 1, -1},
        {"a column without values", 5, 3, 2, 'r', 1, 1e-6, 10, -1, -1, 2},
    };
    std::mt19937_64 engine(3);
    for (const Case& c : cases) {
        DenseMatrix data = DenseMatrix::random(c.rows, c.columns, engine);
        Mask mask(c.rows, c.columns);
        if (c.bad_row >= 0) data(c.bad_row, c.bad_column) = -INFINITY;
        // Clearing the whole column leaves nothing to take its mean from.
        if (c.empty_column >= 0)
            for (int i = 0; i < c.rows; ++i) mask(i, c.empty_column) = 0;
        const Fit f = iterative(data, mask, c.k, c.method, c.center, c.tolerance, c.limit);
        EXPECT_EQ(f.status, -2) << c.what;
        EXPECT_EQ(f.iterations, -1) << c.what;
        // A matrix without rows or columns has no cells to hold the sentinel, and its max_abs is
        // 0.
        EXPECT_EQ(f.completed.max_abs(), c.rows && c.columns ? -sentinel : 0.0) << c.what;
        for (double v : f.means) EXPECT_EQ(v, sentinel) << c.what;
        for (double v : f.values) EXPECT_EQ(v, sentinel) << c.what;
    }
    // Values whose squares overflow inside the decomposition (as in the
    // plain analysis' overflow test): a refusal, or finite outputs.
    DenseMatrix huge(4, 3);
    // Only column 1 is large: 1e155 squared is 1e310, beyond the largest double of about 1.8e308.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) huge(i, j) = j % 2 == 1 ? 1e155 : 0.0;
    Mask mask(4, 3);
    // One hole, so that the data is not complete.
    mask(1, 0) = 0;
    // Centring is off because column 1 is constant: subtracting its mean would leave zeros and
    // nothing to overflow.
    const Fit f = iterative(huge, mask, 1, 'r', 0);
    if (f.status == -3) {
        EXPECT_EQ(f.iterations, -1);
    } else {
        EXPECT_GE(f.status, 0);
        EXPECT_TRUE(std::isfinite(f.completed.max_abs()) && std::isfinite(f.scores.max_abs()) &&
                    std::isfinite(f.components.max_abs()));
    }
}

}  // namespace
