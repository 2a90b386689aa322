// Inputs on which the stress driver or the fuzz targets once found a fault,
// kept so the fault stays fixed.  Each asserts the sound behaviour, not the
// particular numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/host_buffers.h"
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

// A NaN among the present values makes the total of every step NaN, which
// never counts as "not falling" under `total >= previous`: the pass then
// ran until the cycle watch caught a repeat, here about 700,000 steps of 39
// items (20 s), and far longer on bigger inputs.  A NaN total ends the pass
// like any total that did not fall.  The program's CTest timeout is the
// guard: ten calls take minutes when the pass runs on, milliseconds when it
// ends.
TEST(Regression, KclusterEndsAPassWhoseTotalIsNaN) {
    constexpr double gap = 1e308;  // stands for a missing value
    const double values[12][39] = {
        {gap, 2.8759911202710047, gap, 5.3251643322901865, gap, -0, 1.4089847424741846,
         gap, gap, gap, -2.4314694527199405, gap, gap, gap, gap, gap, gap, gap, gap,
         gap, gap, 3.9699658919631924, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap,
         gap, gap, gap, -0.37926339577500967, gap, gap, gap},
        {gap, gap, 1e-300, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap,
         -2.1345898915488863, 4.1275712316558151, gap, 4.8331041913444324, gap, gap,
         gap, gap, gap, gap, NAN, gap, gap, -2.3225824793553236, gap, gap, gap, gap,
         gap, 5.2876479994882502, 0.89041461141190215, gap, gap, gap, gap, gap},
        {gap, -2.0382400865799339, gap, gap, gap, gap, gap, gap, gap,
         2.1654692187316322, gap, gap, gap, gap, gap, gap, gap, gap, gap,
         -1.3266065980767476, gap, gap, 6.1925022093877269, gap, gap, gap,
         0.28340515945252276, 3.4955686547497105, gap, 6.9774286550422797, gap,
         -1.6040878034320145, gap, gap, gap, gap, gap, gap, gap},
        {gap, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap,
         2.681348627726972, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap,
         gap, gap, gap, gap, gap, gap, gap, 2.3270036720142113, gap, 4.1053039798933249,
         gap, gap, gap},
        {gap, gap, gap, -0.88185319802156548, gap, gap, 4.9406564584124654e-324,
         1.0692384676357287, -1.0297518927913645, gap, gap, gap, gap, gap, gap, gap,
         gap, gap, gap, 3.9463914853304667, gap, gap, gap, gap, gap, 6.8875484787490748,
         gap, gap, gap, -0.84051875023542888, gap, gap, gap, gap, gap, gap, gap, gap,
         gap},
        {gap, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap, gap,
         0.87156751169687852, gap, gap, gap, gap, -0.21039485699218152, gap, gap, gap,
         gap, gap, gap, gap, gap, gap, gap, gap, gap, gap, NAN, gap, gap,
         -2.2302430366840893, gap, gap},
        {-2.7658739589479482, gap, gap, gap, gap, 5.1158259167772808,
         -0.011389529063024484, gap, gap, gap, gap, gap, gap, gap, gap,
         1.1074289088035179, gap, gap, gap, gap, gap, gap, 2.7132613228069609, gap, gap,
         gap, 1.6877737052142434, -1.9675530581104788, gap, gap, gap, gap, gap, gap,
         gap, gap, 1e-300, gap, 4.5291336947812741},
        {gap, gap, gap, gap, gap, gap, gap, gap, gap, gap, 0, gap, 3.6703604731587496,
         5.0567092275803187, gap, gap, 2.1574609283450581, gap, gap, 6.9129082312324108,
         gap, 0.31406963848515768, 5.6759248561628084, gap, gap, gap, gap, gap, gap,
         2.6858370032198393, gap, gap, gap, gap, gap, gap, 2.5135448711999371, gap, gap},
        {gap, gap, 0.39976930596768379, gap, gap, gap, 1.1136865276253265, gap,
         3.8042475911622349, gap, gap, gap, gap, gap, gap, gap, gap,
         -0.42071302716143844, gap, gap, gap, 2.021972942679942, gap, gap,
         -1.6223052346527229, gap, 6.5511545839657241, gap, gap, gap, gap,
         4.040372981840112, gap, gap, gap, gap, gap, gap, 4.2029818846434184},
        {gap, gap, gap, 1.5913028221637355, gap, gap, -1.5533894141975497,
         -2.4461061195468554, gap, gap, -0.10805909112342749, gap, gap, gap, gap, gap,
         gap, gap, gap, 0.056231393568790256, gap, 6.6456109218169246, gap,
         6.6475895515191201, gap, 0.91593418398706772, 6.8125860056849463, gap, gap,
         gap, gap, 0.9533303142945565, -1.9837889942359639, gap, gap,
         -1.0000000000000001e+300, gap, gap, gap},
        {gap, gap, 2.8379140738910054, gap, -1.2292916903425248, gap, gap, gap, gap,
         gap, gap, gap, gap, gap, gap, gap, 0.039648455287374929, gap, gap, gap, gap,
         gap, gap, gap, -2.6906977081181189, gap, gap, 1.093913570696941,
         0.74290382862872983, gap, gap, 0.27369239913515309, gap, gap, gap,
         6.6738060882350991, gap, gap, gap},
        {gap, 1.8038083958225677, gap, gap, gap, gap, gap, gap, gap, 6.8860967054853557,
         0.34956320309304567, gap, gap, gap, -0.47415458615849559, 1.1258219095415929,
         gap, gap, gap, 0.89955619658298402, gap, 1.3636780303102509, gap, gap, gap,
         gap, gap, gap, gap, gap, gap, gap, gap, gap, 1.9537219846461622, gap, gap,
         -1.1939575544954444, gap},
    };
    const double feature_weights[12] = {
        1.6479239508987902, 0.074485563783471556, 0.60678344465747358,
        1.0582053776116751, 1.5018188001783765, 0.57868028374541014,
        1.9597249561349275, 1.8486571703749346, 0.30043113434408991, 1.632667938104051,
        2.0496387616100318, 0.77310043547214513};
    for (int call = 0; call < 10; ++call) {
        HostMatrix<double> data(12, 39);
        HostMatrix<int> mask(12, 39);
        for (int r = 0; r < 12; ++r) {
            for (int c = 0; c < 39; ++c) {
                data[r][c] = values[r][c];
                mask[r][c] = values[r][c] == gap ? 0 : 1;
            }
        }
        HostArray<double> weights(12);
        for (int k = 0; k < 12; ++k) weights[k] = feature_weights[k];
        HostArray<int> ids(39, 0);
        AdjustOptions none{0, 0, 0, 0};
        double error = 0.0;
        int found = -5;
        lacuna::set_random_state(1687323180, 1801305355);
        CLibKcluster(5, 12, 39, data.get(), mask.get(), weights.get(), 1, 1, 'm', 'a', ids.get(),
                     &none, &none, &error, &found);
        ASSERT_EQ(found, 1);
        int sizes[5] = {0, 0, 0, 0, 0};
        for (int i = 0; i < 39; ++i) {
            ASSERT_GE(ids[i], 0);
            ASSERT_LT(ids[i], 5);
            ++sizes[ids[i]];
        }
        for (int size : sizes) EXPECT_GT(size, 0);
    }
}

}  // namespace
}  // namespace reliability
