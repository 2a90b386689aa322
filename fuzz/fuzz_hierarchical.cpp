// CLibHierarchicalCluster on decoded shapes, values, codes and weight
// settings; the tree and tables are checked as in the stress driver.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace reliability;
    FuzzedDataProvider bytes(data, size);
    const char metric = consume_code(bytes, "ebcauxsk");
    const char method = consume_code(bytes, "smac");
    const int transpose = consume_transpose(bytes);
    const int calc_weights = bytes.ConsumeIntegralInRange(0, 2);
    const double cutoff = bytes.ConsumeBool() ? consume_value(bytes) : 1.0;
    const double exponent = bytes.ConsumeBool() ? consume_value(bytes) : 1.0;
    DataInput in = consume_data(bytes, 24, true);
    HostArray<double> weights =
        consume_weights(bytes, in.rows > in.columns ? in.rows : in.columns);
    require(check_hierarchical(in, weights, metric, method, transpose, calc_weights, cutoff,
                               exponent),
            "CLibHierarchicalCluster");
    return 0;
}
