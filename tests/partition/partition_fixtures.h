// Data and independent checks shared by the partitioning tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "lacuna.h"
#include "support/row_pointer_matrix.h"

namespace lacuna_test {

inline AdjustOptions no_adjustment() { return AdjustOptions{0, 0, 0, 0}; }

// Cluster numbers renamed by order of first appearance, so that two
// assignments describing one partition compare equal.
inline std::vector<int> canonical(const std::vector<int>& ids) {
    std::map<int, int> renamed;
    std::vector<int> out;
    for (int id : ids) {
        auto it = renamed.emplace(id, static_cast<int>(renamed.size())).first;
        out.push_back(it->second);
    }
    return out;
}

// Items (rows) of `per_blob` points around each of `blob_count` centres far
// apart in the plane; item i belongs to blob i % blob_count.
struct Blobs {
    RowPointerMatrix matrix;
    std::vector<int> truth;
};

inline Blobs make_blobs(int blob_count, int per_blob, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.5, 0.5);
    const int items = blob_count * per_blob;
    std::vector<double> values;
    std::vector<int> truth;
    for (int i = 0; i < items; ++i) {
        const int blob = i % blob_count;
        values.push_back(20.0 * blob + jitter(rng));
        values.push_back(blob % 2 == 0 ? 0.0 : 15.0 + jitter(rng));
        truth.push_back(blob);
    }
    return {RowPointerMatrix(items, 2, values), truth};
}

// Weighted mean of squared differences / of absolute differences over the
// features both present, all weights 1: the 'e' and 'b' measures.
inline double mean_difference(const std::vector<double>& x,
                              const std::vector<int>& x_present,
                              const std::vector<double>& y,
                              const std::vector<int>& y_present, bool squared) {
    double sum = 0.0;
    int count = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (x_present[k] == 0 || y_present[k] == 0) continue;
        const double d = x[k] - y[k];
        sum += squared ? d * d : std::fabs(d);
        count += 1;
    }
    return count == 0 ? 0.0 : sum / count;
}

inline std::vector<double> row_of(const RowPointerMatrix& m, int r) {
    return std::vector<double>(m.cdata()[r], m.cdata()[r] + m.columns());
}
inline std::vector<int> mask_of(const RowPointerMatrix& m, int r) {
    return std::vector<int>(m.cmask()[r], m.cmask()[r] + m.columns());
}

}  // namespace lacuna_test
