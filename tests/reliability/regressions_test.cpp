// Inputs on which the stress driver or the fuzz targets once found a fault,
// kept so the fault stays fixed.  Each asserts the sound behaviour, not the
// particular numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host_buffers.h"
#include "lacuna.h"
#include "numeric/random.h"

namespace reliability {
namespace {

HostMatrix<double> column_of(const std::vector<double>& values) {
    HostMatrix<double> data(static_cast<int>(values.size()), 1);
    for (std::size_t i = 0; i < values.size(); ++i) data[i][0] = values[i];
    return data;
}

// Squares of 1e300 overflow, so every distance between these items is
// infinite (or NaN): no member of a cluster ever beats the largest double
// as a sum of distances.  The clustering used to read the medoid it never
// set and index the distance matrix with it.
TEST(Regression, KmedoidsWithInfiniteDistancesKeepsMedoidsInsideTheirClusters) {
    const std::vector<double> values = {0.0, 1e300, -1e300, 1e300, 2.0};
    struct Setting {
        int clusters;
        int passes;
    };
    for (Setting setting : {Setting{1, 1}, Setting{2, 1}, Setting{2, 4}, Setting{3, 0}}) {
        HostMatrix<double> data = column_of(values);
        HostMatrix<int> mask(data.rows(), 1, 1);
        HostArray<double> weights(1, 1.0);
        const int n = data.rows();
        HostArray<int> ids(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) ids[i] = i % setting.clusters;
        HostArray<int> numbers(static_cast<std::size_t>(n), -1);
        AdjustOptions none{0, 0, 0, 0};
        double error = -1.0;
        int found = -5;
        lacuna::set_random_state(12345, 67890);
        int result = CLibKmedoids(setting.clusters, n, 1, data.get(), mask.get(), weights.get(),
                                  0, setting.passes, 'e', ids.get(), numbers.get(), &none,
                                  &none, &error, &found);
        SCOPED_TRACE(testing::Message() << "K " << setting.clusters << " passes "
                                        << setting.passes);
        ASSERT_EQ(result, 1);
        ASSERT_GE(found, 1);
        for (int i = 0; i < n; ++i) {
            ASSERT_GE(ids[i], 0);
            ASSERT_LT(ids[i], n);
            ASSERT_GE(numbers[i], 0);
            ASSERT_LT(numbers[i], setting.clusters);
            EXPECT_EQ(ids[ids[i]], ids[i]) << "item " << i << "'s medoid is not in its cluster";
            for (int j = 0; j < i; ++j) {
                EXPECT_EQ(ids[i] == ids[j], numbers[i] == numbers[j])
                    << "items " << j << " and " << i;
            }
        }
    }
}

// A constant matrix has rank 1: the Householder steps leave a cascade of
// ever smaller values down to denormals, and dividing by a denormal
// overflowed to infinity, so the factors came back with NaN while the
// status said success.
TEST(Regression, PcaOfConstantMatricesGivesFiniteFactors) {
    struct Shape {
        int rows;
        int columns;
        double value;
    };
    for (Shape shape : {Shape{16, 35, 1.0}, Shape{35, 16, 1.0}, Shape{27, 29, 2.5},
                        Shape{29, 27, 2.5}, Shape{32, 50, 1.0}}) {
        SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.columns);
        HostMatrix<double> data(shape.rows, shape.columns, shape.value);
        const int k = shape.rows < shape.columns ? shape.rows : shape.columns;
        HostMatrix<double> square(k, k, 0.0);
        HostArray<double> singular(static_cast<std::size_t>(k), 0.0);
        ASSERT_EQ(CLibPca(shape.rows, shape.columns, data.get(), square.get(), singular.get()), 0);
        EXPECT_NEAR(singular[0], shape.value * std::sqrt(1.0 * shape.rows * shape.columns), 1e-9);
        const bool tall = shape.rows >= shape.columns;
        for (int r = 0; r < shape.rows; ++r) {
            for (int c = 0; c < shape.columns; ++c) {
                double sum = 0.0;
                for (int j = 0; j < k; ++j) {
                    sum += tall ? data[r][j] * square[j][c] : square[r][j] * data[j][c];
                }
                ASSERT_NEAR(sum, shape.value, 1e-9) << "at (" << r << ", " << c << ")";
            }
        }
    }
}

}  // namespace
}  // namespace reliability
