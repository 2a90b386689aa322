// The row kernels that fuse two passes (or turn blocks in registers) give,
// on every instruction set the machine has, the bits of the element loops
// they stand for, at row counts and lengths around every group of rows and
// every vector and block width they cut their work into.
#include "pca/row_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using lacuna::RowKernelSet;

// Runs the kernels beside plain element loops written out in the test and demands equal bits, not
// closeness within a tolerance. For each available instruction set and each pair of row count and
// length, one seeded engine fills the inputs; the loop works on one copy, the kernel on another,
// and same_bits() judges the pair. The shared inputs are const, so a later kernel in the same pass
// starts from the same values as an earlier one.
const std::size_t kRowCounts[] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 24, 33};
const std::size_t kLengths[] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 70};

// Availability is asked at run time, so one binary serves machines with different instruction
// sets: a set the processor lacks is left out rather than executed.
std::vector<RowKernelSet> available_sets() {
    std::vector<RowKernelSet> sets;
    for (RowKernelSet set : {RowKernelSet::plain, RowKernelSet::sse2, RowKernelSet::avx2,
                             RowKernelSet::avx512}) {
        if (lacuna::row_kernel_set_available(set)) sets.push_back(set);
    }
    return sets;
}

// Rows of `length` values after an offset of 3, separately allocated.
struct Rows {
    std::vector<std::vector<double>> storage;
    std::vector<double*> pointers;
    Rows(std::size_t count, std::size_t length, std::mt19937_64& engine) {
        std::uniform_real_distribution<double> uniform(-2.0, 2.0);
        for (std::size_t k = 0; k < count; ++k) {
            // The 3 leading values are random as well and belong to the comparison, so a kernel
            // that ignored the offset or wrote before it would change bits that same_bits() looks
            // at.
            storage.emplace_back(length + 3);
            for (double& v : storage.back()) v = uniform(engine);
        }
        for (auto& row : storage) pointers.push_back(row.data());
    }
    // A copied pointer list would still lead into the other object's rows, and a kernel run on the
    // copy would then change the shared start. The pointers are rebuilt from this object's own
    // storage instead.
    Rows(const Rows& other) : storage(other.storage) {
        for (auto& row : storage) pointers.push_back(row.data());
    }
    Rows& operator=(const Rows& other) {
        storage = other.storage;
        pointers.clear();
        for (auto& row : storage) pointers.push_back(row.data());
        return *this;
    }
};

std::vector<double> values(std::size_t count, std::mt19937_64& engine) {
    std::uniform_real_distribution<double> uniform(-2.0, 2.0);
    std::vector<double> out(count);
    for (double& v : out) v = uniform(engine);
    return out;
}

// memcmp separates values that == would merge, such as 0.0 and -0.0, and matches a NaN with an
// identical NaN. The empty test keeps a null data() pointer away from memcmp.
bool same_bits(const std::vector<double>& x, const std::vector<double>& y) {
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

bool same_bits(const Rows& x, const Rows& y) {
    for (std::size_t k = 0; k < x.storage.size(); ++k) {
        if (!same_bits(x.storage[k], y.storage[k])) return false;
    }
    return true;
}

TEST(RowKernels, FusedAndTurnedKernelsGiveTheElementLoopsBits) {
    for (RowKernelSet set : available_sets()) {
        const lacuna::RowKernels& kernels = lacuna::row_kernels(set);
        for (std::size_t count : kRowCounts) {
            for (std::size_t length : kLengths) {
                SCOPED_TRACE(testing::Message() << "set " << static_cast<int>(set) << ", "
                                                << count << " rows of " << length);
                // The seed is unique to the pair because the lengths stay below 1000: 33 rows of
                // 70 give 33070. Each instruction set therefore sees the same inputs.
                std::mt19937_64 engine(count * 1000 + length);
                const Rows start(count, length, engine);
                const std::vector<double> column = values(length, engine);
                const std::vector<double> next = values(length, engine);
                const std::vector<double> f = values(count, engine);
                const std::vector<double> a = values(count, engine);
                const std::vector<double> y0 = values(length, engine);

                // Each row += column * f[k], then y += row * a[k], row by row.
                Rows expected = start;
                std::vector<double> expected_y = y0;
                for (std::size_t k = 0; k < count; ++k) {
                    for (std::size_t t = 0; t < length; ++t) {
                        expected.pointers[k][3 + t] += column[t] * f[k];
                        // Reads the row value just updated, and takes the rows in ascending k.
                        // Floating-point addition depends on order, so a kernel that handles rows
                        // in groups still has to reproduce the rounding of this sequence.
                        expected_y[t] += expected.pointers[k][3 + t] * a[k];
                    }
                }
                Rows got = start;
                std::vector<double> got_y = y0;
                kernels.add_then_sum_rows(got_y.data(), got.pointers.data(), count, 3,
                                          column.data(), f.data(), a.data(), length);
                EXPECT_TRUE(same_bits(got, expected)) << "add_then_sum_rows rows";
                EXPECT_TRUE(same_bits(got_y, expected_y)) << "add_then_sum_rows sums";

                // Each row += column * f[k], then its sum with next from 0.
                expected = start;
                std::vector<double> expected_sums(count, 0.0);
                for (std::size_t k = 0; k < count; ++k) {
                    double sum = 0.0;
                    for (std::size_t t = 0; t < length; ++t) {
                        expected.pointers[k][3 + t] += column[t] * f[k];
                        sum += expected.pointers[k][3 + t] * next[t];
                    }
                    expected_sums[k] = sum;
                }
                got = start;
                // 7.0 makes an unwritten sum visible even at length 0, where the expected sum is
                // 0.0.
                std::vector<double> got_sums(count, 7.0);
                kernels.add_then_dot(got.pointers.data(), count, 3, column.data(), f.data(),
                                     next.data(), length, got_sums.data());
                EXPECT_TRUE(same_bits(got, expected)) << "add_then_dot rows";
                EXPECT_TRUE(same_bits(got_sums, expected_sums)) << "add_then_dot sums";

                // Rows written as columns, after an offset on both sides.
                Rows turned(length, count + 2, engine);
                Rows expected_turned = turned;
                for (std::size_t k = 0; k < count; ++k) {
                    for (std::size_t j = 0; j < length; ++j) {
                        expected_turned.pointers[j][2 + k] = start.pointers[k][3 + j];
                    }
                }
                kernels.transpose_block(start.pointers.data(), 3, count, turned.pointers.data(),
                                        2, length);
                EXPECT_TRUE(same_bits(turned, expected_turned)) << "transpose_block";

                // Quotients, correctly rounded one by one.
                std::vector<double> quotients = y0;
                std::vector<double> expected_quotients = y0;
                // f has no element 0 when there are no rows, but divide still has a length to work
                // on, so a fixed divisor steps in.
                const double divisor = count == 0 ? 3.0 : f[0];
                for (double& v : expected_quotients) v /= divisor;
                kernels.divide(quotients.data(), divisor, length);
                EXPECT_TRUE(same_bits(quotients, expected_quotients)) << "divide";
            }
        }
    }
}

}  // namespace
