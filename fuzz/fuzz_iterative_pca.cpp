// CLibIterativePca on decoded shapes, values, masks, component counts,
// method codes, tolerances and iteration limits: refusals exactly where the
// rules say, and otherwise present values kept, finite outputs, ordered
// singular values and the iteration count within its limit.
#include <cmath>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace reliability;
    FuzzedDataProvider bytes(data, size);
    const char method = consume_code(bytes, "re");
    const int center = bytes.ConsumeIntegralInRange(-1, 2);
    const double tolerances[] = {1e-6, 0.0, 1e-12, -1.0, NAN, INFINITY};
    const double tolerance = tolerances[bytes.ConsumeIntegralInRange(0, 5)];
    const int limit = bytes.ConsumeIntegralInRange(-1, 12);
    DataInput in = consume_data(bytes, 16, true);
    const int rank = in.rows < in.columns ? in.rows : in.columns;
    const int k = bytes.ConsumeIntegralInRange(-1, rank + 1);
    require(check_iterative_pca(in, k, method, center, tolerance, limit), "CLibIterativePca");
    return 0;
}
