#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "runtime/thread_setting.h"
#include "numeric/random.h"
#include "partition/centroid_rule.h"
#include "partition/kcluster.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;

struct Call {
    std::vector<int> ids;
    std::uint64_t error_bits;
    int found;
    int state_a, state_b;  // the generator afterwards
};

Call run(const RowPointerMatrix& m, const std::vector<double>& weights, int clusters,
         int passes, char method, char metric, int threads) {
    lacuna::set_thread_count(threads);
    lacuna::set_random_state(20270104, 4711);
    std::vector<int> ids(static_cast<std::size_t>(m.rows()), -1);
    double error = -1.0;
    int found = -1;
    const lacuna::Status status =
        lacuna::kcluster(clusters, m.rows(), m.columns(), m.cdata(), m.cmask(), weights.data(),
                         0, passes, lacuna::centroid_rule_of(method).value(), metric, ids.data(), &error, &found);
    EXPECT_EQ(status, lacuna::Status::ok);
    Call call{ids, std::bit_cast<std::uint64_t>(error), found, 0, 0};
    lacuna::get_random_state(call.state_a, call.state_b);
    lacuna::set_thread_count(1);
    return call;
}

// On threads the passes run side by side, each thread taking one pass after
// another; the partition, its total, how many passes reached it and where
// the generator is left are those of the passes taken one by one.
TEST(PassesSideBySide, GiveWhatThePassesOneByOneGive) {
    std::mt19937 rng(99);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::bernoulli_distribution gap(0.03);
    const int rows = 700, columns = 4;
    std::vector<double> values;
    std::vector<int> present;
    for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < columns; ++k) {
            values.push_back(6.0 * (i % 3) + noise(rng));
            present.push_back(gap(rng) ? 0 : 1);
        }
    }
    const RowPointerMatrix m(rows, columns, values, present);
    const std::vector<double> weights(columns, 1.0);
    struct Case {
        int passes, threads, clusters;
        char method, metric;
    };
    // More passes than threads (each thread takes several), fewer (the
    // threads left over split each pass's steps), three well-parted blobs
    // that most passes find alike, and the rank measures, whose scratch
    // each workspace keeps for itself.
    const Case cases[] = {{25, 7, 5, 'a', 'e'}, {2, 7, 4, 'a', 'b'}, {9, 2, 6, 'm', 'c'},
                          {12, 4, 3, 'a', 'e'},  {6, 3, 4, 'a', 's'}, {5, 4, 3, 'm', 'k'}};
    bool repeated = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.passes << " passes, " << c.threads << " threads, "
                                        << c.clusters << " clusters " << c.method << c.metric);
        const Call want = run(m, weights, c.clusters, c.passes, c.method, c.metric, 1);
        const Call got = run(m, weights, c.clusters, c.passes, c.method, c.metric, c.threads);
        EXPECT_EQ(got.ids, want.ids);
        EXPECT_EQ(got.error_bits, want.error_bits);
        EXPECT_EQ(got.found, want.found);
        EXPECT_EQ(got.state_a, want.state_a);
        EXPECT_EQ(got.state_b, want.state_b);
        repeated = repeated || want.found > 1;
    }
    EXPECT_TRUE(repeated) << "no case has a partition that several passes reach";
}

}  // namespace
