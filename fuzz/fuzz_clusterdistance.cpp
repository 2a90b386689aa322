// CLibClusterdistance on decoded shapes, values, group sizes and item
// numbers (in and out of range) and codes; valid groups on unadjusted data
// also check that shortest <= average <= longest.
#include "fuzz_input.h"

// Decodes the bytes into one set of arguments, with the matrix before the groups because its item
// count bounds their sizes and item numbers. The general check takes every input, the ordering
// check only those that pass the filters after it; a non-empty problem from either aborts in
// require.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace reliability;
    FuzzedDataProvider bytes(data, size);
    const char metric = consume_code(bytes, "ebcauxsk");
    const char method = consume_code(bytes, "amsxv");
    const int transpose = consume_transpose(bytes);
    DataInput in = consume_data(bytes, 20, true);
    const int n = in.item_count(transpose);
    const int size1 = bytes.ConsumeIntegralInRange(-1, n + 2);
    const int size2 = bytes.ConsumeIntegralInRange(-1, n + 2);
    // Byte values 0 to 23 of 256 let the groups hold -1 or n, the numbers just outside the valid
    // range.
    const bool stray = bytes.ConsumeIntegral<std::uint8_t>() < 24;
    const int low = stray ? -1 : 0;
    // With no items, n - 1 would fall below low, a reversed range that ConsumeIntegralInRange does
    // not accept, so the bound stays 0.
    const int high = stray ? n : (n > 0 ? n - 1 : 0);
    HostArray<int> items1 = consume_numbers(bytes, size1, low, high);
    HostArray<int> items2 = consume_numbers(bytes, size2, low, high);
    HostArray<double> weights = consume_weights(bytes, in.feature_count(transpose));

    // Decoded switches run from -1 to 2 and only exactly 1 starts a step, so -1 and 2 count as
    // unadjusted.
    const bool adjusts = in.row_adjust.log_transform == 1 || in.row_adjust.center_mean == 1 ||
                         in.row_adjust.center_median == 1 || in.row_adjust.normalize == 1 ||
                         in.column_adjust.log_transform == 1 || in.column_adjust.center_mean == 1 ||
                         in.column_adjust.center_median == 1 || in.column_adjust.normalize == 1;
    require(check_clusterdistance(in, weights, items1, size1, items2, size2, metric, method,
                                  transpose),
            "CLibClusterdistance");
    bool valid = size1 >= 1 && size2 >= 1;
    for (int i = 0; valid && i < size1; ++i) valid = items1[i] >= 0 && items1[i] < n;
    for (int i = 0; valid && i < size2; ++i) valid = items2[i] >= 0 && items2[i] < n;
    if (valid && !adjusts) {
        require(check_clusterdistance_order(in, weights, items1, size1, items2, size2, metric,
                                            transpose),
                "CLibClusterdistance");
    }
    return 0;
}
