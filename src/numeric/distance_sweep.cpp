// The sweeps of one item against many (see numeric/distance_measure.h).
#include "numeric/distance_sweep.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <type_traits>

#include "numeric/distance_finish.h"
#include "numeric/feature_pairs.h"

namespace lacuna {
namespace {

// Four pairs whose sums are kept side by side in registers: independent
// chains of additions, each still in ascending feature order.
template <class Sums>
void gather_four_rows(int n, const double* const* data1,
                      const double* const* data2, const int* const* mask1,
                      const int* const* mask2, const double* weights,
                      int item1, int first, Sums* sums) {
    // In the row layout the outer index is the item, so the five items' rows and masks are looked
    // up once before the loop. The items first to first + 3 must all exist; gather_many calls this
    // only while at least four remain.
    const double* x = data1[item1];
    const int* x_present = mask1[item1];
    const double* y0 = data2[first];
    const double* y1 = data2[first + 1];
    const double* y2 = data2[first + 2];
    const double* y3 = data2[first + 3];
    const int* p0 = mask2[first];
    const int* p1 = mask2[first + 1];
    const int* p2 = mask2[first + 2];
    const int* p3 = mask2[first + 3];
    // The sums build up in locals and reach the sums array only after the loop, so no term has to
    // go through memory that might alias the inputs.
    Sums s0{}, s1{}, s2{}, s3{};
    for (int k = 0; k < n; ++k) {
        // A feature missing from the first item is shared with none of the four, so one test drops
        // it for all of them.
        if (x_present[k] == 0) continue;
        const double xk = x[k];
        const double w = weights[k];
        // Each pair tests its own mask and so may rest on different features. With x present at
        // features 0 and 1, y0 at 0 and 2, and y1 at 0 and 1, s0 takes one term and s1 takes two.
        if (p0[k] != 0) s0.add(xk, y0[k], w);
        if (p1[k] != 0) s1.add(xk, y1[k], w);
        if (p2[k] != 0) s2.add(xk, y2[k], w);
        if (p3[k] != 0) s3.add(xk, y3[k], w);
    }
    sums[first] = s0;
    sums[first + 1] = s1;
    sums[first + 2] = s2;
    sums[first + 3] = s3;
}

// The same four chains where the outer index is the feature. The four items lie next to each other
// in each feature's array, so one pointer offset by first reaches them all, but it has to be
// fetched again for each feature.
template <class Sums>
void gather_four_columns(int n, const double* const* data1,
                         const double* const* data2, const int* const* mask1,
                         const int* const* mask2, const double* weights,
                         int item1, int first, Sums* sums) {
    Sums s0{}, s1{}, s2{}, s3{};
    for (int k = 0; k < n; ++k) {
        if (mask1[k][item1] == 0) continue;
        const double xk = data1[k][item1];
        const double w = weights[k];
        const double* y = data2[k] + first;
        const int* p = mask2[k] + first;
        if (p[0] != 0) s0.add(xk, y[0], w);
        if (p[1] != 0) s1.add(xk, y[1], w);
        if (p[2] != 0) s2.add(xk, y[2], w);
        if (p[3] != 0) s3.add(xk, y[3], w);
    }
    sums[first] = s0;
    sums[first + 1] = s1;
    sums[first + 2] = s2;
    sums[first + 3] = s3;
}

// One pair by itself, for the items left over after the blocks of four. It adds the same terms in
// the same ascending feature order as the four-pair loops, so an item's bits do not depend on
// whether it falls in a block or in the remainder.
template <class Layout, class Sums>
void gather_one(int n, const double* const* data1, const double* const* data2,
                const int* const* mask1, const int* const* mask2,
                const double* weights, int item1, int j, Sums* sums) {
    Sums s{};
    for (int k = 0; k < n; ++k) {
        if (Layout::present(mask1, item1, k) && Layout::present(mask2, j, k)) {
            s.add(Layout::value(data1, item1, k), Layout::value(data2, j, k),
                  weights[k]);
        }
    }
    sums[j] = s;
}

// Splits the count items into blocks of four and a remainder: with count = 10, blocks start at 0
// and 4, and items 8 and 9 go one by one. A count below four uses the single-pair loop alone.
template <class Layout, class Sums>
void gather_many(int n, const double* const* data1, const double* const* data2,
                 const int* const* mask1, const int* const* mask2,
                 const double* weights, int item1, int count, Sums* sums) {
    int first = 0;
    for (; count - first >= 4; first += 4) {
        if constexpr (std::is_same_v<Layout, RowItems>) {
            gather_four_rows(n, data1, data2, mask1, mask2, weights, item1,
                             first, sums);
        } else {
            gather_four_columns(n, data1, data2, mask1, mask2, weights, item1,
                                first, sums);
        }
    }
    for (; first < count; ++first) {
        gather_one<Layout>(n, data1, data2, mask1, mask2, weights, item1,
                           first, sums);
    }
}

// Not inlined: each measure's sweep is compiled as a function of its own,
// so the register use of its four-pair loop does not depend on the
// dispatch around it (inlined, the loop took some 8 % more instructions).
template <class Sums, class Finish>
[[gnu::noinline]] void sweep_sums(void* storage, int n, const double* const* data1,
                const double* const* data2, const int* const* mask1,
                const int* const* mask2, const double* weights, int item1,
                int count, int transpose, double* distances, Finish finish) {
    // The storage must have room for count objects of Sums. DistanceMeasure sizes it as
    // sweep_width times sweep_sums_size(), hence its limit of count <= sweep_width.
    Sums* sums = static_cast<Sums*>(storage);
    for (int j = 0; j < count; ++j) new (sums + j) Sums();  // begin lifetimes
    if (transpose == 0) {
        gather_many<RowItems>(n, data1, data2, mask1, mask2, weights, item1,
                              count, sums);
    } else {
        gather_many<ColumnItems>(n, data1, data2, mask1, mask2, weights, item1,
                                 count, sums);
    }
    // NaNs are passed on as they come; distances_to_many() replaces them afterwards.
    for (int j = 0; j < count; ++j) distances[j] = finish(sums[j]);
}

// One measure's sweep: its sums, closed by `finish`.
template <class Sums, class Finish>
void sweep_of(void* storage, const ItemView& x, int i, const ItemView& y, int count,
              const PairContext& c, double* distances, Finish finish) {
    // The feature count and the orientation are taken from x alone and applied to y too, so both
    // views must agree in them.
    sweep_sums<Sums>(storage, x.feature_count(), x.data(), y.data(), x.mask(), y.mask(),
                     c.weights, i, count, x.transpose(), distances, finish);
}

}  // namespace

// WeightedMoments, with six doubles, is the largest of the sums types used here, so one buffer
// serves every sweep. A larger type would have to be reflected here, or the sweep would write past
// the buffer.
std::size_t sweep_sums_size() { return sizeof(WeightedMoments); }

// Closes with the mean and takes no root: unit weights and differences 3 and 4 give 25 / 2 = 12.5.
void euclidean_sweep(void* storage, const ItemView& x, int i, const ItemView& y, int count,
                     const PairContext& c, double* distances) {
    sweep_of<SquaredDifferences>(storage, x, i, y, count, c, distances,
                                 [](const SquaredDifferences& s) { return s.mean(); });
}

// For the same differences, 3 and 4, the mean is 7 / 2 = 3.5.
void cityblock_sweep(void* storage, const ItemView& x, int i, const ItemView& y, int count,
                     const PairContext& c, double* distances) {
    sweep_of<AbsoluteDifferences>(storage, x, i, y, count, c, distances,
                                  [](const AbsoluteDifferences& s) { return s.mean(); });
}

// Keeps the sign of the correlation, so r = -1 gives distance 2.
void pearson_sweep(void* storage, const ItemView& x, int i, const ItemView& y, int count,
                   const PairContext& c, double* distances) {
    sweep_of<WeightedMoments>(storage, x, i, y, count, c, distances,
                              [](const WeightedMoments& m) { return pearson_from(m, false); });
}

// Drops the sign, so r = -1 and r = 1 both give 0.
void abs_pearson_sweep(void* storage, const ItemView& x, int i, const ItemView& y, int count,
                       const PairContext& c, double* distances) {
    sweep_of<WeightedMoments>(storage, x, i, y, count, c, distances,
                              [](const WeightedMoments& m) { return pearson_from(m, true); });
}

// No means are subtracted, so an item that is constant but not zero still has a usable norm, where
// the centred form returns 1.
void uncentered_sweep(void* storage, const ItemView& x, int i, const ItemView& y, int count,
                      const PairContext& c, double* distances) {
    sweep_of<UncenteredSums>(storage, x, i, y, count, c, distances,
                             [](const UncenteredSums& s) { return uncentered_from(s, false); });
}

void abs_uncentered_sweep(void* storage, const ItemView& x, int i, const ItemView& y,
                          int count, const PairContext& c, double* distances) {
    sweep_of<UncenteredSums>(storage, x, i, y, count, c, distances,
                             [](const UncenteredSums& s) { return uncentered_from(s, true); });
}

void scaled_euclidean_sweep(void* storage, const ItemView& x, int i, const ItemView& y,
                            int count, const PairContext& c, double* distances) {
    // The finish sees only one pair's sums, so W is captured by value. DistanceMeasure adds it up
    // only for the scaled measures.
    const double total = c.total_weight;
    sweep_of<SquaredDifferences>(storage, x, i, y, count, c, distances,
                                 [total](const SquaredDifferences& s) {
                                     // The root comes after the scaling: W = 3, Wshared = 2 and a
                                     // sum of 6 give 1.5 * 6 = 9, and then 3.
                                     return std::sqrt(s.scaled(total));
                                 });
}

// The value before the root, 9 in that example.
void scaled_sqeuclidean_sweep(void* storage, const ItemView& x, int i, const ItemView& y,
                              int count, const PairContext& c, double* distances) {
    const double total = c.total_weight;
    sweep_of<SquaredDifferences>(storage, x, i, y, count, c, distances,
                                 [total](const SquaredDifferences& s) { return s.scaled(total); });
}

// Scales the absolute differences by the same factor: W = 3, Wshared = 2 and a sum of 7 give 10.5.
void scaled_cityblock_sweep(void* storage, const ItemView& x, int i, const ItemView& y,
                            int count, const PairContext& c, double* distances) {
    const double total = c.total_weight;
    sweep_of<AbsoluteDifferences>(storage, x, i, y, count, c, distances,
                                  [total](const AbsoluteDifferences& s) { return s.scaled(total); });
}

}  // namespace lacuna
