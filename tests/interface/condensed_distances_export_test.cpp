/*
 * Checks the export that fills a condensed distance array, one entry per pair of items. Its
 * entries are held against two other routes to the same number, the measure applied to a single
 * pair and, for the original codes, the ragged triangle export, while the thread count and
 * orientation vary. Refused calls must leave the output alone. A last test runs the older exports
 * with the newer codes and expects the results of 'e'. Comparisons of results are made on bits, so
 * a different order of summation would count as a failure.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "interface/adjust.h"
#include "lacuna.h"
#include "numeric/measure_codes.h"
#include "support/measure.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;
using lacuna_test::same_bits;

// The eight original codes come first, then 'E', 'q' and 'B', which the older exports do not know.
constexpr char kCodes[] = {'e', 'b', 'c', 'a', 'u', 'x', 's', 'k', 'E', 'q', 'B'};

// Row i starts after the pairs of the rows before it. For n = 4 the order is 01, 02, 03, 12, 13,
// 23, and pair (1, 3) gives 1 * (8 - 1 - 1) / 2 + 1 = 4. The halving is exact, because one of a
// and 2n - a - 1 is even.
std::size_t condensed_at(int n, int i, int j) {  // i < j, scipy's order
    const auto a = static_cast<std::size_t>(i);
    return a * (2 * static_cast<std::size_t>(n) - a - 1) / 2 + static_cast<std::size_t>(j - i - 1);
}

struct GappedData {
    RowPointerMatrix rows;
    std::vector<double> weights;
};

GappedData gapped(int items, int features, unsigned seed) {
    std::mt19937 rng(seed);
    auto values = lacuna_test::random_values(rng, static_cast<std::size_t>(items) * features,
                                             seed % 2 ? 1.0 : 0.0);
    lacuna_test::punch_gaps(rng, values, 0.15);
    std::vector<double> weights(features);
    // Weights run from 0.25 to 2 in quarters, which binary floating point holds exactly.
    for (double& w : weights) w = 0.25 * static_cast<double>(1 + rng() % 8);
    return {RowPointerMatrix::with_gaps(items, features, values), weights};
}

// Calls the export with no adjustment and returns its array; the return code comes back through
// status. With transpose set the items are the columns, so n follows from the orientation.
std::vector<double> condensed(RowPointerMatrix& m, std::vector<double>& weights, char code,
                              int transpose, int& status) {
    const int n = transpose == 0 ? m.rows() : m.columns();
    // One slot per pair, n(n-1)/2 in all. The fill of -3.5 marks slots that were not written.
    std::vector<double> out(static_cast<std::size_t>(n) * (n - 1) / 2, -3.5);
    AdjustOptions none{0, 0, 0, 0};
    status = CLibGetcondenseddistances(m.rows(), m.columns(), m.data(), m.mask(), weights.data(),
                                       code, transpose, &none, &none, out.data());
    return out;
}

// Every entry is the one-pair measure with the later item first, and for
// the eight original codes the ragged triangle's entry, bit for bit; at 1,
// 2 and 7 threads, for item counts that fill blocks of rows partly and
// wholly, in both orientations.
TEST(CondensedDistancesExport, EveryEntryIsTheMeasureOfItsPairAtAnyThreadCount) {
    for (int items : {2, 3, 17, 18, 40, 71}) {
        GappedData d = gapped(items, 9, static_cast<unsigned>(items));
        // The export reads these columns as items when transpose is 1, so both orientations
        // describe the same items and the same measure fits both.
        RowPointerMatrix columns = d.rows.transposed();
        for (char code : kCodes) {
            for (int transpose : {0, 1}) {
                SCOPED_TRACE(std::string("code ") + code + " items " + std::to_string(items) +
                             " transpose " + std::to_string(transpose));
                RowPointerMatrix& m = transpose == 0 ? d.rows : columns;
                const lacuna::DistanceMeasure measure(code, d.weights.data(), 9);
                const lacuna::ItemView view(m.rows(), m.columns(), m.cdata(), m.cmask(),
                                            transpose);
                std::vector<double> triangle_values;
                // Row 0 stays null, as the first item has no earlier one to be measured against.
                std::vector<double*> triangle(static_cast<std::size_t>(items), nullptr);
                triangle_values.resize(static_cast<std::size_t>(items) * items);
                for (int i = 1; i < items; ++i) {
                    // Rows are spaced a full item count apart, more than the i entries that row i
                    // needs.
                    triangle[i] = triangle_values.data() + static_cast<std::size_t>(i) * items;
                }
                AdjustOptions none{0, 0, 0, 0};
                const bool original = lacuna::is_original_measure_code(code);
                if (original) {
                    // The older export reads other codes as 'e', so a triangle for 'E', 'q' or 'B'
                    // would hold the wrong measure to compare with.
                    ASSERT_EQ(CLibGetdistancematrix(m.rows(), m.columns(), m.data(), m.mask(),
                                                    d.weights.data(), code, transpose, &none,
                                                    &none, triangle.data()),
                              1);
                }
                for (int threads : {1, 2, 7}) {
                    CLibSetthreads(threads);
                    int status = -9;
                    const auto got = condensed(m, d.weights, code, transpose, status);
                    ASSERT_EQ(status, 1);
                    for (int i = 0; i < items; ++i) {
                        for (int j = i + 1; j < items; ++j) {
                            const double value = got[condensed_at(items, i, j)];
                            // Here i < j, so j is the later item and goes first, which keeps the
                            // order of arguments the same as in the export.
                            ASSERT_TRUE(same_bits(value, measure(view, j, view, i)))
                                << "pair " << i << " " << j << " threads " << threads;
                            if (original) ASSERT_TRUE(same_bits(value, triangle[j][i]));
                        }
                    }
                }
                // Back to one thread, so that the next triangle is built without threads.
                CLibSetthreads(1);
            }
        }
    }
}

// An unknown code is refused before the data are adjusted; fewer than two
// items are refused after; neither writes a distance.
TEST(CondensedDistancesExport, RefusesUnknownCodesAndFewerThanTwoItems) {
    // The first four codes are not measures; the last two are, but come with one row and with
    // none.
    const struct {
        int rows;
        char code;
    } cases[] = {{3, 'Q'}, {3, 'z'}, {3, '\0'}, {3, 'm'}, {1, 'E'}, {0, 'e'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("code ") + c.code + " rows " + std::to_string(c.rows));
        const std::vector<double> values = {2.0, 8.0, 4.0, 16.0, 32.0, 1.0};
        // Only the first 2 * rows values are used, so the case of 0 rows gets an empty matrix.
        RowPointerMatrix m(c.rows, 2, std::vector<double>(values.begin(), values.begin() + 2 * c.rows));
        const auto before = m.value_bits();
        std::vector<double> weights = {1.0, 1.0};
        std::vector<double> out(3, -3.5);
        // The logarithm would change every value here, 2 to 1 and 8 to 3 for instance, so
        // unchanged bits show that the data were not adjusted.
        AdjustOptions log2{1, 0, 0, 0};
        AdjustOptions none{0, 0, 0, 0};
        EXPECT_EQ(CLibGetcondenseddistances(c.rows, 2, m.data(), m.mask(), weights.data(), c.code,
                                            0, &log2, &none, out.data()),
                  0);
        for (double v : out) EXPECT_EQ(v, -3.5);
        // With a known code the refusal comes after the adjustment, so the data may have changed
        // and are not compared.
        if (!lacuna::is_measure_code(c.code)) EXPECT_EQ(m.value_bits(), before);
    }
}

// The ten and the 1.1 exports read the 1.2 codes 'E', 'q' and 'B' as any
// code outside their eight: as 'e', bit for bit.
TEST(OriginalExports, ReadThePeerCodesAsTheMeanOfSquares) {
    GappedData d = gapped(12, 5, 7);
    AdjustOptions none{0, 0, 0, 0};
    auto distances = [&](char code) {
        // The slots outside the triangle keep -1 in both runs, so whole arrays can be compared.
        std::vector<double> values(12 * 12, -1.0);
        std::vector<double*> rows(12, nullptr);
        for (int i = 1; i < 12; ++i) rows[i] = values.data() + i * 12;
        EXPECT_EQ(CLibGetdistancematrix(12, 5, d.rows.data(), d.rows.mask(), d.weights.data(),
                                        code, 0, &none, &none, rows.data()),
                  1);
        return values;
    };
    // Joining 12 items takes 11 steps, each with a height and two children. The children are
    // appended to the heights as doubles, which hold such small integers exactly, so one
    // comparison covers both.
    auto tree = [&](char code) {
        std::vector<int> pairs(2 * 11);
        std::vector<int*> children(11);
        for (int k = 0; k < 11; ++k) children[k] = pairs.data() + 2 * k;
        std::vector<double> heights(11);
        EXPECT_EQ(CLibHierarchicalTree(12, 5, d.rows.data(), d.rows.mask(), d.weights.data(),
                                       code, 'a', 0, &none, &none, children.data(),
                                       heights.data()),
                  1);
        heights.insert(heights.end(), pairs.begin(), pairs.end());
        return heights;
    };
    auto kmeans = [&](char code) {
        // The random state is set anew for each call; otherwise the second run would draw other
        // numbers and could differ for that reason alone.
        CLibSetrandomstate(11, 13);
        std::vector<int> ids(12);
        double error = 0.0;
        int found = 0;
        CLibKcluster(3, 12, 5, d.rows.data(), d.rows.mask(), d.weights.data(), 0, 4, 'a', code,
                     ids.data(), &none, &none, &error, &found);
        std::vector<double> out(ids.begin(), ids.end());
        out.push_back(error);
        out.push_back(found);
        return out;
    };
    auto group = [&](char code) {
        int a[] = {0, 3, 5}, b[] = {1, 2};
        return std::vector<double>{CLibClusterdistance(12, 5, d.rows.data(), d.rows.mask(),
                                                       d.weights.data(), 3, 2, a, b, code, 'v',
                                                       0, &none, &none)};
    };
    for (char code : {'E', 'q', 'B'}) {
        SCOPED_TRACE(std::string("code ") + code);
        const auto same = [](const std::vector<double>& x, const std::vector<double>& y) {
            // Checked first, since the loop reads y up to the length of x.
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!same_bits(x[i], y[i])) return false;
            }
            return true;
        };
        EXPECT_TRUE(same(distances(code), distances('e')));
        EXPECT_TRUE(same(tree(code), tree('e')));
        EXPECT_TRUE(same(kmeans(code), kmeans('e')));
        EXPECT_TRUE(same(group(code), group('e')));
    }
}

}  // namespace
