// The step's strategy is chosen once per call from the path, the measure,
// the data and the threads; whichever is chosen, the refinement of a given
// assignment (passes 0) ends where the plain step on the pair-by-pair path
// ends it, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "numeric/item_view.h"
#include "partition/kcluster_passes.h"
#include "support/lane_sets.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;

enum class Chosen { plain, threaded, bounded };

// The error is held as its bit pattern, so comparing two results is exact: 0.0 and -0.0 differ,
// and a last-place rounding difference shows.
struct PassResult {
    std::vector<int> ids;
    std::uint64_t error_bits;
    Chosen chosen;
};

PassResult one_pass(const RowPointerMatrix& m, const std::vector<double>& weights, int clusters,
                    char metric, lacuna::ManyPath path, std::size_t threads) {
    const lacuna::KclusterProblem problem{
        clusters, lacuna::ItemView(m.rows(), m.columns(), m.cdata(), m.cmask(), 0), 0,
        lacuna::CentroidRule::mean};
    std::vector<int> ids(static_cast<std::size_t>(m.rows()));
    // With 9 clusters the numbers run 0, 7, 5, 3, 1, 8, 6, 4, 2 and repeat. 7 and 9 share no
    // factor, so every cluster has members from the start, and each one mixes all four groups of
    // the data.
    for (int i = 0; i < m.rows(); ++i) ids[static_cast<std::size_t>(i)] = (i * 7) % clusters;
    lacuna::KclusterWorkspace workspace(problem, metric, weights.data(), path, ids.data(),
                                        threads);
    EXPECT_TRUE(workspace.ok());
    double error = 0.0;
    lacuna::kcluster_passes(problem, workspace, ids.data(), &error);
    // Bounded is asked first because a bounded step can also run on the team, as the second case
    // below expects; the order decides which name such a step gets.
    const Chosen chosen = workspace.step().bounded()    ? Chosen::bounded
                          : workspace.step().threaded() ? Chosen::threaded
                                                        : Chosen::plain;
    return {ids, std::bit_cast<std::uint64_t>(error), chosen};
}

TEST(KclusterStep, EachStrategyIsChosenWhereItAppliesAndEndsThePlainPass) {
    std::mt19937 rng(99);
    std::normal_distribution<double> noise(0.0, 1.0);
    const int rows = 1500, columns = 6;
    std::vector<double> values;
    for (int i = 0; i < rows; ++i) {
        // The four groups have centres 0, 2, 4 and 6 in every column with a deviation of 1, so
        // neighbours overlap, and nine clusters have to divide four groups.
        for (int k = 0; k < columns; ++k) values.push_back(2.0 * (i % 4) + noise(rng));
    }
    std::vector<int> holes(values.size(), 1);
    // A stride of 23 over rows of 6 values puts at most one hole in a row and reaches every
    // column. About a quarter of the items have a gap and the others stay complete, so both kinds
    // meet in one run.
    for (std::size_t v = 0; v < holes.size(); v += 23) holes[v] = 0;
    const RowPointerMatrix complete(rows, columns, values);
    const RowPointerMatrix gapped(rows, columns, values, holes);
    std::vector<double> weights(columns, 1.0);
    weights[3] = 0.25;
    struct Case {
        const RowPointerMatrix* data;
        char metric;
        lacuna::ManyPath path;
        std::size_t threads;
        Chosen chosen;
    };
    const auto sweep = lacuna::ManyPath::sweep;
    const Case cases[] = {
        {&complete, 'e', sweep, 1, Chosen::bounded},   // with stale own distances
        {&complete, 'e', sweep, 3, Chosen::bounded},   // on the team
        {&gapped, 'b', sweep, 1, Chosen::bounded},     // items with gaps searched in full
        {&complete, 'c', sweep, 3, Chosen::threaded},  // no bounds for a correlation
        {&complete, 'c', sweep, 1, Chosen::plain},
        {&complete, 'e', lacuna::ManyPath::pair_by_pair, 3, Chosen::plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.metric << " threads " << c.threads << " chosen "
                                        << static_cast<int>(c.chosen));
        // The reference is computed once per case, outside the loop over lane sets, so all sets
        // are held to one result and not each to its own.
        const PassResult want =
            one_pass(*c.data, weights, 9, c.metric, lacuna::ManyPath::pair_by_pair, 1);
        lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
            const PassResult got = one_pass(*c.data, weights, 9, c.metric, c.path, c.threads);
            // Without this check a step that fell back to the plain strategy would still pass the
            // two comparisons below.
            EXPECT_EQ(got.chosen, c.chosen);
            EXPECT_EQ(got.ids, want.ids);
            EXPECT_EQ(got.error_bits, want.error_bits);
        });
    }
}

}  // namespace
