// CLibTreefromdistances on decoded host matrices (any item count, hostile
// and tied entries, any method code); the tree is checked as in the stress
// driver: status, the matrix only read, every child once, and on finite
// non-negative matrices the linkages' order properties.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace reliability;
    FuzzedDataProvider bytes(data, size);
    const char method = consume_code(bytes, "smasmac");
    const int item_count = bytes.ConsumeIntegralInRange(-1, 40);
    HostTriangle distances(item_count);
    for (int i = 1; i < item_count; ++i) {
        for (int j = 0; j < i; ++j) distances[i][j] = consume_value(bytes);
    }
    require(check_tree_from_distances(item_count, distances, method), "CLibTreefromdistances");
    return 0;
}
