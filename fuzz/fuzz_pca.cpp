// CLibPca on decoded shapes and values (complete matrices, no mask):
// refusal of non-finite input, and for finite input non-negative,
// non-increasing singular values, reconstruction and orthonormal
// components.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace reliability;
    FuzzedDataProvider bytes(data, size);
    DataInput in = consume_data(bytes, 32, false);
    require(check_pca(in), "CLibPca");
    return 0;
}
