// Every route of the decomposition (plain steps, streamed steps with each
// kernel set, tall matrices through a copy of their columns or in place,
// on one, two and seven threads, rows kept by thread in blocks of any
// size) gives the bits of the reference loops, on tall, wide,
// square, rank-deficient, constant and degenerate matrices, with sizes
// that leave remainders after every block of four rows and of 16 positions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "dense_matrix.h"
#include "lacuna.h"
#include "pca/row_kernels.h"
#include "pca/singular_value_decomposition.h"
#include "reference_decomposition.h"

namespace {

using lacuna::DecompositionRoute;
using lacuna::RowKernelSet;
using lacuna_test::DenseMatrix;

struct Outcome {
    int status;
    DenseMatrix matrix;
    std::vector<double> w;
    DenseMatrix square;
};

template <class Decompose>
Outcome run(const DenseMatrix& a, Decompose decompose) {
    const int k = std::min(a.rows(), a.columns());
    Outcome out{0, DenseMatrix(a), std::vector<double>(k, 7.0), DenseMatrix(k, k, 7.0)};
    out.status = decompose(a.rows(), a.columns(), out.matrix.pointers(), out.w.data(),
                           out.square.pointers());
    return out;
}

bool same_bits(const DenseMatrix& x, const DenseMatrix& y) {
    if (x.rows() != y.rows() || x.columns() != y.columns()) return false;
    for (int i = 0; i < x.rows(); ++i) {
        for (int j = 0; j < x.columns(); ++j) {
            const double p = x(i, j), q = y(i, j);
            if (std::memcmp(&p, &q, sizeof p) != 0) return false;
        }
    }
    return true;
}

bool same_bits(const std::vector<double>& x, const std::vector<double>& y) {
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

std::vector<std::pair<std::string, DecompositionRoute>> routes() {
    std::vector<std::pair<std::string, DecompositionRoute>> all = {
        {"plain", {false, RowKernelSet::plain}},
        {"streamed scalar", {true, RowKernelSet::plain}},
    };
    if (lacuna::row_kernel_set_available(RowKernelSet::sse2))
        all.push_back({"streamed SSE2", {true, RowKernelSet::sse2}});
    if (lacuna::row_kernel_set_available(RowKernelSet::avx2))
        all.push_back({"streamed AVX2", {true, RowKernelSet::avx2}});
    if (lacuna::row_kernel_set_available(RowKernelSet::avx512))
        all.push_back({"streamed AVX-512", {true, RowKernelSet::avx512}});
    const RowKernelSet best = lacuna::best_row_kernel_set();
    DecompositionRoute in_place{true, best};
    in_place.columns_as_rows = false;
    all.push_back({"streamed best, tall matrices in place", in_place});
    // Tiles of the column sums and of the row step a line or a few lines
    // wide.
    for (std::size_t tile : {1u, 40u}) {
        lacuna::PartLimits narrow_tiles;
        narrow_tiles.column_sum_tile = tile;
        narrow_tiles.held_update_tile = tile;
        all.push_back({"streamed best, column sums in tiles of " + std::to_string(tile),
                       {true, best, 1, narrow_tiles}});
        all.push_back({"streamed scalar, column sums in tiles of " + std::to_string(tile),
                       {true, RowKernelSet::plain, 1, narrow_tiles}});
    }
    // Parts of any size, so that even small matrices are split.
    const lacuna::PartLimits tiny_parts{1, 1};
    for (std::size_t threads : {2u, 7u}) {
        all.push_back({"streamed scalar, " + std::to_string(threads) + " threads",
                       {true, RowKernelSet::plain, threads, tiny_parts}});
        all.push_back({"streamed best, " + std::to_string(threads) + " threads",
                       {true, best, threads, tiny_parts}});
        DecompositionRoute in_place_threads{true, best, threads, tiny_parts};
        in_place_threads.columns_as_rows = false;
        all.push_back({"streamed best, tall matrices in place, " + std::to_string(threads) +
                           " threads",
                       in_place_threads});
        // Blocks of two rows handing on pieces of three positions, so that
        // small matrices run the sums through many blocks and pieces.
        const lacuna::PartLimits narrow_blocks{1, 1, 2, 3};
        all.push_back({"streamed best, narrow blocks, " + std::to_string(threads) + " threads",
                       {true, best, threads, narrow_blocks}});
        all.push_back({"streamed scalar, narrow blocks, " + std::to_string(threads) + " threads",
                       {true, RowKernelSet::plain, threads, narrow_blocks}});
    }
    return all;
}

std::vector<std::pair<std::string, DenseMatrix>> matrices() {
    std::mt19937_64 engine(2024);
    std::vector<std::pair<std::string, DenseMatrix>> all;
    for (const lacuna_test::Shape& shape : lacuna_test::test_shapes()) {
        all.emplace_back(shape.name, lacuna_test::make_matrix(shape, engine));
    }
    const lacuna_test::Shape larger[] = {
        {"tall 71 x 23", 71, 23, -1},     {"wide 23 x 71", 23, 71, -1},
        {"square 37 x 37", 37, 37, -1},   {"rank 4 of 66 x 30", 66, 30, 4},
        {"rank 4 of 30 x 66", 30, 66, 4}, {"rank 1 of 19 x 19", 19, 19, 1},
        // Rows of 109: three blocks of 32 positions, a vector of eight and
        // a scalar rest in the rotations.
        {"tall 109 x 21", 109, 21, -1},   {"wide 21 x 109", 21, 109, -1},
    };
    for (const lacuna_test::Shape& shape : larger) {
        all.emplace_back(shape.name, lacuna_test::make_matrix(shape, engine));
    }
    all.emplace_back("constant 35 x 16", DenseMatrix(35, 16, 1.0));
    all.emplace_back("constant 16 x 35", DenseMatrix(16, 35, 2.5));
    // Repeated columns and a zero column in a tall matrix.
    DenseMatrix repeated = DenseMatrix::random(40, 9, engine);
    for (int i = 0; i < 40; ++i) {
        repeated(i, 3) = repeated(i, 1);
        repeated(i, 6) = 0.0;
    }
    all.emplace_back("repeated columns 40 x 9", repeated);
    all.emplace_back("repeated rows 9 x 40", repeated.transposed());
    // Column 0 is e1, so the first column step swaps rows 0 and 1 of the
    // columns after it; row 1 is zero there, which leaves row 0 zero and
    // its row step skipped, while row 1 takes row 0's values.
    DenseMatrix swapped = DenseMatrix::random(30, 7, engine);
    for (int i = 0; i < 30; ++i) swapped(i, 0) = i == 1 ? 1.0 : 0.0;
    for (int j = 1; j < 7; ++j) swapped(1, j) = 0.0;
    all.emplace_back("row step skipped after a column step 30 x 7", swapped);
    return all;
}

TEST(DecompositionRoutes, EveryRouteGivesTheReferenceBits) {
    const auto cases = matrices();
    for (const auto& [name, a] : cases) {
        const Outcome expected = run(a, lacuna_test::reference::singular_value_decomposition);
        for (const auto& [route_name, route] : routes()) {
            SCOPED_TRACE(name + ", " + route_name);
            const Outcome got = run(a, [&](int r, int c, double** m, double* w, double** s) {
                return lacuna::singular_value_decomposition(r, c, m, w, s, route);
            });
            EXPECT_EQ(got.status, expected.status);
            EXPECT_TRUE(same_bits(got.matrix, expected.matrix));
            EXPECT_TRUE(same_bits(got.w, expected.w));
            EXPECT_TRUE(same_bits(got.square, expected.square));
        }
    }
}

// Rows that start anywhere in a cache line (one buffer, rows a stride
// apart that is no multiple of a line, the first at each offset) give the
// reference bits on every route: the kernels' lead up to a line boundary
// and their vectors after it meet at every position.  So do rows a
// multiple of four lines apart, which a wide matrix is decomposed through
// a copy for.
TEST(DecompositionRoutes, RowsOffTheCacheLinesGiveTheReferenceBits) {
    std::mt19937_64 engine(91);
    for (const auto& [rows, columns, stride] :
         {std::tuple{70, 19, 22}, std::tuple{19, 70, 73}, std::tuple{19, 70, 96},
          std::tuple{70, 19, 32}}) {
        const DenseMatrix a = DenseMatrix::random(rows, columns, engine);
        const Outcome expected = run(a, lacuna_test::reference::singular_value_decomposition);
        for (std::size_t offset = 0; offset < 8; offset += stride % 8 == 0 ? 7 : 1) {
            for (const auto& [route_name, route] : routes()) {
                SCOPED_TRACE(testing::Message() << rows << " x " << columns << ", stride "
                                                << stride << ", offset " << offset << ", "
                                                << route_name);
                std::vector<double> buffer(offset + static_cast<std::size_t>(stride) * rows + 8);
                std::vector<double*> pointers(rows);
                for (int i = 0; i < rows; ++i) {
                    pointers[i] = buffer.data() + offset + static_cast<std::size_t>(stride) * i;
                    for (int j = 0; j < columns; ++j) pointers[i][j] = a(i, j);
                }
                Outcome got = run(a, [&](int r, int c, double**, double* w, double** s) {
                    return lacuna::singular_value_decomposition(r, c, pointers.data(), w, s,
                                                                route);
                });
                for (int i = 0; i < rows; ++i) {
                    for (int j = 0; j < columns; ++j) got.matrix(i, j) = pointers[i][j];
                }
                EXPECT_EQ(got.status, expected.status);
                EXPECT_TRUE(same_bits(got.matrix, expected.matrix));
                EXPECT_TRUE(same_bits(got.w, expected.w));
                EXPECT_TRUE(same_bits(got.square, expected.square));
            }
        }
    }
}

// The default entry takes the widest route the processor runs.
TEST(DecompositionRoutes, DefaultEntryGivesTheReferenceBits) {
    std::mt19937_64 engine(77);
    for (const auto& [rows, columns] : {std::pair{120, 50}, std::pair{50, 120}}) {
        const DenseMatrix a = DenseMatrix::random(rows, columns, engine);
        const Outcome expected = run(a, lacuna_test::reference::singular_value_decomposition);
        const Outcome got = run(a, [](int r, int c, double** m, double* w, double** s) {
            return lacuna::singular_value_decomposition(r, c, m, w, s);
        });
        EXPECT_EQ(got.status, expected.status);
        EXPECT_TRUE(same_bits(got.matrix, expected.matrix));
        EXPECT_TRUE(same_bits(got.w, expected.w));
        EXPECT_TRUE(same_bits(got.square, expected.square));
    }
}

}  // namespace

namespace {

// The export under the host's thread setting: 2 and 7 threads give the
// bits of 1 (matrices large enough that the default part sizes split).
TEST(DecompositionRoutes, PcaGivesTheSameBitsForAnyThreadSetting) {
    std::mt19937_64 engine(31);
    for (const auto& [rows, columns] : {std::pair{700, 160}, std::pair{160, 700}}) {
        SCOPED_TRACE(testing::Message() << rows << " x " << columns);
        const DenseMatrix a = DenseMatrix::random(rows, columns, engine);
        auto analyse = [&](int threads) {
            CLibSetthreads(threads);
            const Outcome out = run(a, [](int r, int c, double** m, double* w, double** s) {
                return CLibPca(r, c, m, s, w);
            });
            CLibSetthreads(1);
            return out;
        };
        const Outcome single = analyse(1);
        ASSERT_EQ(single.status, 0);
        for (int threads : {2, 7}) {
            const Outcome got = analyse(threads);
            EXPECT_EQ(got.status, single.status) << threads << " threads";
            EXPECT_TRUE(same_bits(got.matrix, single.matrix)) << threads << " threads";
            EXPECT_TRUE(same_bits(got.w, single.w)) << threads << " threads";
            EXPECT_TRUE(same_bits(got.square, single.square)) << threads << " threads";
        }
    }
}

}  // namespace
