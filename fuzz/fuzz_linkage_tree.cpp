// The 1.2 tree exports on decoded inputs: CLibLinkagetree on data (shapes,
// values, masks, weights, any metric and method code) or
// CLibLinkagetreefromdistances on a host matrix followed by
// CLibOptimalleaforder of its tree, and CLibLinkagetreefromcondensed on the
// same distances, checked as in the stress driver.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace reliability;
    FuzzedDataProvider bytes(data, size);
    const char method = consume_code(bytes, "smaqcdwWCD");
    if (bytes.ConsumeBool()) {
        const int item_count = bytes.ConsumeIntegralInRange(-1, 40);
        HostTriangle distances(item_count);
        for (int i = 1; i < item_count; ++i) {
            for (int j = 0; j < i; ++j) distances[i][j] = consume_value(bytes);
        }
        require(check_linkage_tree_from_distances(item_count, distances, method),
                "CLibLinkagetreefromdistances");
        require(check_linkage_tree_from_condensed(item_count, distances, method),
                "CLibLinkagetreefromcondensed");
        return 0;
    }
    const char metric = consume_code(bytes, "ebcauxsk");
    const int transpose = consume_transpose(bytes);
    DataInput in = consume_data(bytes, 24, true);
    HostArray<double> weights = consume_weights(bytes, in.feature_count(transpose));
    require(check_linkage_tree(in, weights, metric, method, transpose), "CLibLinkagetree");
    return 0;
}
