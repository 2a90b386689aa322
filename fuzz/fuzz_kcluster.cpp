// CLibKcluster on decoded shapes, values, cluster counts, pass counts,
// codes and starting assignments.
#include "fuzz_input.h"

// Seeds the generator from the input before the check, so that a kept input repeats its random
// starts, and decodes the matrix before the cluster count and assignments, which depend on its
// item count.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace reliability;
    FuzzedDataProvider bytes(data, size);
    const char metric = consume_code(bytes, "ebcauxsk");
    const char method = consume_code(bytes, "am");
    const int transpose = consume_transpose(bytes);
    const int passes = bytes.ConsumeIntegralInRange(-2, 6);
    seed_generator(bytes);
    DataInput in = consume_data(bytes, 20, true);
    const int n = in.item_count(transpose);
    const int clusters = bytes.ConsumeIntegralInRange(-1, n + 1);
    HostArray<double> weights = consume_weights(bytes, in.feature_count(transpose));
    // With 3 clusters the start draws from -1 to 3, one past the valid 0 to 2 on either side.
    HostArray<int> ids = consume_numbers(bytes, n, -1, clusters > 0 ? clusters : 1);
    require(check_kcluster(in, clusters, weights, transpose, passes, method, metric, ids),
            "CLibKcluster");
    return 0;
}
