/*
 * Checks the adjustment that takes logarithms, centres and normalises a matrix in place, first by
 * rows and then by columns, guided by a mask of present values. A table of small matrices with
 * hand-worked results fixes what the switch values do. The random tests draw seeded matrices with
 * gaps and compare bits, either before and after a run or between two runs that must agree. Since
 * adjusting overwrites values and can clear mask flags, a run that may change something starts
 * from a freshly built matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "interface/adjust.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna::adjust_columns;
using lacuna::adjust_data;
using lacuna::adjust_rows;
using lacuna_test::kMissing;
using lacuna_test::RowPointerMatrix;
using lacuna_test::same_bits;

constexpr AdjustOptions kNone{0, 0, 0, 0};
const double kInf = INFINITY;
const double kNaN = std::nan("");

// One row of the worked table: a matrix stored row after row, the two records, and the result.
// Value (r, col) stands at r * columns + col, in values and expected alike.
struct AdjustCase {
    std::string name;
    int rows, columns;
    std::vector<double> values;
    // A mask has to be spelled out when a present value is itself NaN, since such a value cannot
    // be told from a gap by looking at the values.
    std::vector<int> present;  // empty: missing where values holds kMissing
    AdjustOptions row_adjust, column_adjust;
    // NaN is also what a missing position expects: the gap marker stays in place there.
    std::vector<double> expected;  // NaN: a value that is not a number
    std::vector<int> expected_present;  // empty: as given
};

// Turns a case into a matrix, deriving the mask from the gaps in the values unless the case gives
// its own.
RowPointerMatrix make(const AdjustCase& c) {
    if (c.present.empty())
        return RowPointerMatrix::with_gaps(c.rows, c.columns, c.values);
    return RowPointerMatrix(c.rows, c.columns, c.values, c.present);
}

// The first case shows how the logarithm treats each kind of value: 8, 1 and 0.5 become 3, 0 and
// -1, and infinity stays infinite and present. Zero, -3 and a present NaN have no usable
// logarithm, so they keep their stored value and lose their mask flag.
TEST(AdjustData, WorkedExamples) {
    const double M = kMissing;
    const double r2 = std::sqrt(2.0), r6 = std::sqrt(6.0);
    // Rows (1, 2, 3) and (1, 1, 4) centred and scaled, then columns centred.
    const double a0 = -1 / r2, a2 = 1 / r2, b0 = -1 / r6, b2 = 2 / r6;
    // The column means after the row pass. Row one is (-1, 0, 1) / sqrt(2); row two is (-1, -1, 2)
    // / sqrt(6), so b0 serves for both its first and second entry.
    const double col0 = (a0 + b0) / 2, col1 = (0 + b0) / 2, col2 = (a2 + b2) / 2;
    // A pass starts only if one of its switches is exactly 1; once started, any nonzero switch
    // counts as on. So a mean switch of 2 alone changes nothing, but with normalise at 1 it
    // centres: (1, 2, 3, 10) less 4 is (-3, -2, -1, 6), whose squares sum to 50. With the median
    // at -1 instead, 2.5 is taken off and the squares sum to 2.25 + 0.25 + 0.25 + 56.25 = 59. An
    // infinite value makes the row mean infinite, hence -inf for 1 and NaN for inf - inf.
    const AdjustCase cases[] = {
        {"log2 in the row record", 1, 8, {8, 1, 0.5, 0, -3, M, kNaN, kInf},
         {1, 1, 1, 1, 1, 0, 1, 1}, {1, 0, 0, 0}, kNone,
         {3, 0, -1, 0, -3, kNaN, kNaN, kInf}, {1, 1, 1, 0, 0, 0, 0, 1}},
        {"log2 in the column record only", 1, 5, {8, 1, 0.5, 0, -3}, {},
         kNone, {1, 0, 0, 0}, {3, 0, -1, 0, -3}, {1, 1, 1, 0, 0}},
        {"log2 switch of 2 does nothing", 1, 3, {8, 0, -3}, {}, {2, 0, 0, 0},
         {2, 0, 0, 0}, {8, 0, -3}, {}},
        {"logarithm before the row pass", 1, 3, {2, 8, 32}, {}, {1, 1, 0, 0},
         kNone, {-2, 0, 2}, {}},
        {"row median", 1, 4, {10, 2, 3, 1}, {}, {0, 0, 1, 0}, kNone,
         {7.5, -0.5, 0.5, -1.5}, {}},
        {"row mean", 1, 4, {1, 2, 3, 10}, {}, {0, 1, 0, 0}, kNone,
         {-3, -2, -1, 6}, {}},
        {"mean wins over median", 1, 4, {1, 2, 3, 10}, {}, {0, 1, 1, 0}, kNone,
         {-3, -2, -1, 6}, {}},
        {"mean switch of 2 alone does nothing", 1, 4, {1, 2, 3, 10}, {},
         {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 10}, {}},
        {"2 counts as on inside a started pass", 1, 4, {1, 2, 3, 10}, {},
         {0, 2, 0, 1}, kNone,
         {-3 / std::sqrt(50.0), -2 / std::sqrt(50.0), -1 / std::sqrt(50.0),
          6 / std::sqrt(50.0)},
         {}},
        {"median switch of -1 inside a started pass", 1, 4, {1, 2, 3, 10}, {},
         {0, 0, -1, 1}, kNone,
         {-1.5 / std::sqrt(59.0), -0.5 / std::sqrt(59.0),
          0.5 / std::sqrt(59.0), 7.5 / std::sqrt(59.0)},
         {}},
        {"normalise", 3, 2, {3, 4, 0, 0, 5, 5}, {}, {0, 0, 0, 1}, kNone,
         {0.6, 0.8, 0, 0, 5 / std::sqrt(50.0), 5 / std::sqrt(50.0)}, {}},
        {"constant row centred stays zero when normalised", 1, 2, {5, 5}, {},
         {0, 1, 0, 1}, kNone, {0, 0}, {}},
        {"single present value centred on the mean", 1, 3, {M, 7, M}, {},
         {0, 1, 0, 0}, kNone, {kNaN, 0, kNaN}, {}},
        {"row without present values", 2, 2, {M, M, 1, 3}, {}, {0, 1, 0, 1},
         kNone, {kNaN, kNaN, -1 / r2, 1 / r2}, {}},
        {"column median over present values", 5, 1, {1, M, 3, 10, M}, {},
         kNone, {0, 0, 1, 0}, {-2, kNaN, 0, 7, kNaN}, {}},
        {"column mean and normalise", 3, 2, {1, 3, 2, 3, 3, 4}, {}, kNone,
         {0, 1, 0, 1}, {-1 / r2, -1 / r6, 0, -1 / r6, 1 / r2, 2 / r6}, {}},
        {"rows centred and scaled, then columns centred", 2, 3,
         {1, 2, 3, 1, 1, 4}, {}, {0, 1, 0, 1}, {0, 1, 0, 0},
         {a0 - col0, 0 - col1, a2 - col2, b0 - col0, b0 - col1, b2 - col2}, {}},
        {"infinite present values are used as they are", 1, 2, {1, kInf}, {},
         {0, 1, 0, 0}, kNone, {-kInf, kNaN}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = make(c);
        // Copied before the run, because adjusting may clear flags in the mask itself.
        const std::vector<int> before = m.mask_values();
        adjust_data(m.data(), m.mask(), c.rows, c.columns, &c.row_adjust,
                    &c.column_adjust);
        const std::vector<int>& want_present =
            c.expected_present.empty() ? before : c.expected_present;
        EXPECT_EQ(m.mask_values(), want_present);
        for (int r = 0; r < c.rows; ++r) {
            for (int col = 0; col < c.columns; ++col) {
                const double want = c.expected[r * c.columns + col];
                const double got = m.at(r, col);
                // NaN never compares equal, not even to itself, so it needs its own test.
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(got)) << r << "," << col;
                } else if (std::isinf(want)) {
                    // Infinity is compared exactly: the tolerance used below would itself be
                    // infinite for such a value and let anything pass.
                    EXPECT_EQ(got, want) << r << "," << col;
                } else {
                    // The tolerance grows with the size of the result: 1e-15 around 0, 8.5e-15
                    // around 7.5.
                    EXPECT_NEAR(got, want, 1e-15 * (1 + std::fabs(want)))
                        << r << "," << col;
                }
            }
        }
    }
}

struct RandomMatrix {
    int rows, columns;
    std::vector<double> values;  // kMissing where missing
};

// Draws 1 to 7 rows and 1 to 7 columns. The same seed gives the same matrix, which lets a test
// rebuild its input; odd and even seeds pass a different last argument to random_values.
RandomMatrix random_matrix(unsigned seed) {
    std::mt19937 rng(seed);
    RandomMatrix m{1 + static_cast<int>(rng() % 7),
                   1 + static_cast<int>(rng() % 7), {}};
    m.values = lacuna_test::random_values(
        rng, static_cast<std::size_t>(m.rows) * m.columns, seed % 2 ? 1.0 : 0.0);
    for (double& v : m.values) v = v + 5.5;  // mostly positive, for log2
    lacuna_test::punch_gaps(rng, m.values, 0.25);
    return m;
}

// Every record with switches in {0, 1, 2}, in a fixed sample.
std::vector<AdjustOptions> option_sample() {
    std::vector<AdjustOptions> sample;
    // Reads code as a four-digit number in base 3, lowest digit first, so 0 to 80 covers the 3^4 =
    // 81 records once each. Code 47 gives the digits 2, 0, 2, 1: logarithm 2, mean 0, median 2,
    // normalise 1.
    for (int code = 0; code < 81; ++code) {
        int c = code;
        AdjustOptions o{};
        o.log_transform = c % 3; c /= 3;
        o.center_mean = c % 3; c /= 3;
        o.center_median = c % 3; c /= 3;
        o.normalize = c % 3;
        sample.push_back(o);
    }
    return sample;
}

TEST(AdjustData, NoSwitchAtOneLeavesDataAndMaskBitForBit) {
    // None of these holds a 1, the only value that starts a step, though 2, -1 and 7 are all
    // nonzero.
    const AdjustOptions no_step[] = {{0, 0, 0, 0}, {2, 2, 2, 2}, {-1, 0, 7, 0}};
    for (unsigned seed = 1; seed <= 10; ++seed) {
        RandomMatrix r = random_matrix(seed);
        auto m = RowPointerMatrix::with_gaps(r.rows, r.columns, r.values);
        m.at(0, 0) = kNaN;  // present values that are not numbers, too
        // Bits are kept instead of doubles, as NaN entries would fail an ordinary comparison even
        // when untouched.
        const auto bits = m.value_bits();
        const auto flags = m.mask_values();
        for (const auto& row_adjust : no_step) {
            for (const auto& column_adjust : no_step) {
                // The nine pairs of records run one after another on the same matrix, so a change
                // made by any of them shows up at once against the first snapshot.
                adjust_data(m.data(), m.mask(), r.rows, r.columns, &row_adjust,
                            &column_adjust);
                ASSERT_EQ(m.value_bits(), bits);
                ASSERT_EQ(m.mask_values(), flags);
            }
        }
    }
}

// Junk behind missing values is never read or written: the results for the
// present values and every stored missing value keep their bits.
TEST(AdjustData, ValuesBehindMissingEntriesAreNeverRead) {
    const auto options = option_sample();
    // Values that would show if they were read: NaN and the infinities spread through a mean, and
    // -1e308 or 0.0 would shift it.
    const double junk[] = {kNaN, kInf, -kInf, -1e308, 0.0};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        RandomMatrix r = random_matrix(seed);
        for (std::size_t o = 0; o < options.size(); o += 4) {
            const AdjustOptions& row_adjust = options[o];
            // Counting from the end turns each base-3 digit d into 2 - d, so a switch at 1 in the
            // row record is at 1 in the column record too, and 0 is paired with 2. Index 4 is {1,
            // 1, 0, 0} and its partner 76 is {1, 1, 2, 2}.
            const AdjustOptions& column_adjust = options[options.size() - 1 - o];
            auto reference =
                RowPointerMatrix::with_gaps(r.rows, r.columns, r.values, 1.0);
            adjust_data(reference.data(), reference.mask(), r.rows, r.columns,
                        &row_adjust, &column_adjust);
            for (double hidden : junk) {
                auto m = RowPointerMatrix::with_gaps(r.rows, r.columns, r.values,
                                                     hidden);
                adjust_data(m.data(), m.mask(), r.rows, r.columns, &row_adjust,
                            &column_adjust);
                ASSERT_EQ(m.mask_values(), reference.mask_values());
                for (int i = 0; i < r.rows; ++i) {
                    for (int j = 0; j < r.columns; ++j) {
                        // Taken from the input and not from the mask after the run: the logarithm
                        // can clear the flag of a value that was present, and that value must
                        // still match the reference.
                        const bool was_missing =
                            std::isnan(r.values[i * r.columns + j]);
                        ASSERT_TRUE(same_bits(
                            m.at(i, j), was_missing ? hidden : reference.at(i, j)))
                            << "seed " << seed << " option " << o;
                    }
                }
            }
        }
    }
}

// The column pass on a matrix is the row pass on its transpose, and the
// column record on a matrix the row record on its transpose, bit for bit.
TEST(AdjustData, ColumnsOfAMatrixAreRowsOfItsTranspose) {
    const auto options = option_sample();
    for (unsigned seed = 1; seed <= 8; ++seed) {
        RandomMatrix r = random_matrix(seed);
        for (int mean = 0; mean <= 2; ++mean) {
            for (int med = 0; med <= 2; ++med) {
                for (int norm = 0; norm <= 2; ++norm) {
                    auto m = RowPointerMatrix::with_gaps(r.rows, r.columns, r.values);
                    // Copied before either pass runs, so both start from the same values.
                    auto t = m.transposed();
                    EXPECT_EQ(adjust_columns(m.data(), m.mask(), r.rows,
                                             r.columns, mean, med, norm),
                              1);
                    // The transpose has r.columns rows and r.rows columns, so the two counts
                    // change places.
                    EXPECT_EQ(adjust_rows(t.data(), t.mask(), r.columns, r.rows,
                                          mean, med, norm),
                              1);
                    // Equal bits, not just near values, require both passes to do their arithmetic
                    // in the same order.
                    ASSERT_EQ(m.transposed().value_bits(), t.value_bits());
                }
            }
        }
        for (const auto& o : options) {
            auto m = RowPointerMatrix::with_gaps(r.rows, r.columns, r.values);
            auto t = m.transposed();
            // The same record goes to the column side here and to the row side for the transpose,
            // with the other side off, so the logarithm step is covered as well as the passes.
            adjust_data(m.data(), m.mask(), r.rows, r.columns, &kNone, &o);
            adjust_data(t.data(), t.mask(), r.columns, r.rows, &o, &kNone);
            ASSERT_EQ(m.transposed().value_bits(), t.value_bits());
            ASSERT_EQ(m.transposed().mask_values(), t.mask_values());
        }
    }
}

TEST(AdjustData, RowsApartInMemoryGiveTheSameBits) {
    const auto options = option_sample();
    for (unsigned seed = 1; seed <= 8; ++seed) {
        RandomMatrix r = random_matrix(seed);
        for (std::size_t o = 0; o < options.size(); o += 5) {
            const AdjustOptions& row_adjust = options[o];
            // 7 and 81 share no factor, so different row records meet different column records:
            // index 5 is paired with 35, and 15 with 105 % 81 = 24.
            const AdjustOptions& column_adjust = options[(o * 7) % options.size()];
            auto block = RowPointerMatrix::with_gaps(r.rows, r.columns, r.values);
            // The seed as last argument asks for rows placed apart; code that stepped from one row
            // to the next by a fixed stride, and not through the row pointers, would then give
            // other results.
            auto scattered = RowPointerMatrix::with_gaps(r.rows, r.columns,
                                                         r.values, kMissing, seed);
            adjust_data(block.data(), block.mask(), r.rows, r.columns,
                        &row_adjust, &column_adjust);
            adjust_data(scattered.data(), scattered.mask(), r.rows, r.columns,
                        &row_adjust, &column_adjust);
            ASSERT_EQ(block.value_bits(), scattered.value_bits());
            ASSERT_EQ(block.mask_values(), scattered.mask_values());
        }
    }
}

// With no rows or no columns there is nothing to adjust, and the passes report success. The
// pointers are null even for 5 rows of 0 columns, so a pass must not fetch a row pointer before it
// knows there are columns.
TEST(AdjustPasses, EmptyMatricesSucceed) {
    EXPECT_EQ(adjust_rows(nullptr, nullptr, 0, 5, 1, 0, 1), 1);
    EXPECT_EQ(adjust_columns(nullptr, nullptr, 5, 0, 1, 0, 1), 1);
    EXPECT_EQ(adjust_columns(nullptr, nullptr, 0, 0, 0, 1, 1), 1);
}

}  // namespace
