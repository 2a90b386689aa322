// After the same CLibSetrandomstate, each randomised export gives the same
// results, and leaves the generator in the same state.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "interface/host_tree_fixtures.h"

namespace {

using namespace lacuna_test;

// Everything one call wrote, as bits, plus the generator state after it.
using Outcome = std::vector<std::uint64_t>;

// Ints are widened through uint32_t so that a negative value keeps its own 32 bits with zeros
// above them: -1 is stored as 4294967295, not as 64 set bits.
void append(Outcome& out, const std::vector<int>& values) {
    for (int v : values) out.push_back(static_cast<std::uint32_t>(v));
}
// Doubles are stored as bit patterns, so comparing two outcomes is exact: 0.0 and -0.0 count as
// different, and a NaN equals a NaN with the same bits, which == on doubles would deny.
void append(Outcome& out, const std::vector<double>& values) {
    for (double v : values) out.push_back(std::bit_cast<std::uint64_t>(v));
}

// Runs one export between setting and reading the random state. The two state words go in last, so
// two runs that agree in their results but leave the generator at different points still compare
// unequal.
Outcome after_state(const std::function<Outcome()>& call) {
    CLibSetrandomstate(97531, 8642);
    Outcome out = call();
    int a = 0, b = 0;
    CLibGetrandomstate(&a, &b);
    out.push_back(static_cast<std::uint32_t>(a));
    out.push_back(static_cast<std::uint32_t>(b));
    return out;
}

// Shared by the four wrappers below, whose id buffers and data are sized from these counts.
constexpr int kItems = 60, kFeatures = 5, kClusters = 5, kPasses = 3;

// Fresh data for every call: the exports adjust it in place.
Outcome kcluster(char method) {
    auto m = gapped_data(kItems, kFeatures, 77, 0.0);
    auto weights = feature_weights(kFeatures);
    std::vector<int> ids(kItems);
    double error = 0;
    int found = 0;
    AdjustOptions none{0, 0, 0, 0};
    CLibKcluster(kClusters, kItems, kFeatures, m.data(), m.mask(), weights.data(), 0, kPasses,
                 method, 'e', ids.data(), &none, &none, &error, &found);
    Outcome out;
    append(out, ids);
    append(out, std::vector<double>{error});
    append(out, std::vector<int>{found});
    return out;
}

Outcome kmedoids() {
    auto m = gapped_data(kItems, kFeatures, 77, 0.0);
    auto weights = feature_weights(kFeatures);
    std::vector<int> ids(kItems), numbers(kItems);
    double error = 0;
    int found = 0;
    AdjustOptions none{0, 0, 0, 0};
    // The status goes into the outcome too, so a call that succeeds once and fails the next time
    // is caught.
    const int status =
        CLibKmedoids(kClusters, kItems, kFeatures, m.data(), m.mask(), weights.data(), 0,
                     kPasses, 'b', ids.data(), numbers.data(), &none, &none, &error, &found);
    Outcome out;
    append(out, ids);
    append(out, numbers);
    append(out, std::vector<double>{error});
    append(out, std::vector<int>{found, status});
    return out;
}

Outcome kmedoids_from_distances() {
    auto m = gapped_data(kItems, kFeatures, 77, 0.0);
    auto weights = feature_weights(kFeatures);
    HostTriangle t(kItems);
    AdjustOptions none{0, 0, 0, 0};
    // The distances have to be filled in first, because the clustering call below reads nothing
    // but these rows.
    CLibGetdistancematrix(kItems, kFeatures, m.data(), m.mask(), weights.data(), 'b', 0, &none,
                          &none, t.rows.data());
    std::vector<int> ids(kItems), numbers(kItems);
    double error = 0;
    int found = 0;
    CLibKmedoidsfromdistances(kClusters, kItems, t.rows.data(), kPasses, ids.data(),
                              numbers.data(), &error, &found);
    Outcome out;
    append(out, ids);
    append(out, numbers);
    append(out, std::vector<double>{error});
    append(out, std::vector<int>{found});
    return out;
}

Outcome somcluster() {
    auto m = gapped_data(kItems, kFeatures, 77, 0.0);
    auto weights = feature_weights(kFeatures);
    const int gx = 3, gy = 2;
    // One value per feature for each cell of the grid: 3 * 2 * 5 = 30 doubles.
    std::vector<double> cells(gx * gy * kFeatures);
    // The row pointers below point into these arrays, so the vector must keep its size once they
    // have been taken.
    std::vector<std::array<int, 2>> cell_ids(kItems);
    std::vector<int*> rows;
    for (auto& r : cell_ids) rows.push_back(r.data());
    AdjustOptions none{0, 0, 0, 0};
    CLibSomcluster(kItems, kFeatures, m.data(), m.mask(), weights.data(), 0, gx, gy, 0.02, 500,
                   'e', cells.data(), rows.data(), &none, &none);
    Outcome out;
    append(out, cells);
    for (const auto& r : cell_ids) append(out, std::vector<int>{r[0], r[1]});
    return out;
}

TEST(Reproducibility, SameRandomStateSameResults) {
    // Each entry builds its own data inside the call, so the order of the entries does not affect
    // the inputs.
    const struct {
        const char* name;
        std::function<Outcome()> call;
    } exports[] = {
        {"CLibKcluster means", [] { return kcluster('a'); }},
        {"CLibKcluster medians", [] { return kcluster('m'); }},
        {"CLibKmedoids", kmedoids},
        {"CLibKmedoidsfromdistances", kmedoids_from_distances},
        {"CLibSomcluster", somcluster},
    };
    for (const auto& e : exports) {
        const Outcome first = after_state(e.call);
        // Another call in between moves the stream on; setting the state
        // again brings the same result back.
        e.call();
        // Vector equality covers length, order and every bit, the final state included.
        const Outcome second = after_state(e.call);
        EXPECT_EQ(first, second) << e.name;
    }
}

}  // namespace
