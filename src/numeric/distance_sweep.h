// The sweeps of the measures that have one: the distances from item i of x
// to items 0 .. count-1 of y, the sums of all pairs built side by side in
// `sums` (count times sweep_sums_size() bytes), each pair's terms in the
// order of its one-pair measure (see numeric/distance_measure.h).
#pragma once

#include <cstddef>

#include "numeric/distance.h"
#include "numeric/item_view.h"

namespace lacuna {

using SweepDistances = void (*)(void* sums, const ItemView& x, int i, const ItemView& y,
                                int count, const PairContext& c, double* distances);

// Bytes of the largest per-pair sums of any sweep.
std::size_t sweep_sums_size();

void euclidean_sweep(void* sums, const ItemView& x, int i, const ItemView& y, int count,
                     const PairContext& c, double* distances);
void cityblock_sweep(void* sums, const ItemView& x, int i, const ItemView& y, int count,
                     const PairContext& c, double* distances);
void pearson_sweep(void* sums, const ItemView& x, int i, const ItemView& y, int count,
                   const PairContext& c, double* distances);
void abs_pearson_sweep(void* sums, const ItemView& x, int i, const ItemView& y, int count,
                       const PairContext& c, double* distances);
void uncentered_sweep(void* sums, const ItemView& x, int i, const ItemView& y, int count,
                      const PairContext& c, double* distances);
void abs_uncentered_sweep(void* sums, const ItemView& x, int i, const ItemView& y, int count,
                          const PairContext& c, double* distances);
void scaled_euclidean_sweep(void* sums, const ItemView& x, int i, const ItemView& y, int count,
                            const PairContext& c, double* distances);
void scaled_sqeuclidean_sweep(void* sums, const ItemView& x, int i, const ItemView& y,
                              int count, const PairContext& c, double* distances);
void scaled_cityblock_sweep(void* sums, const ItemView& x, int i, const ItemView& y, int count,
                            const PairContext& c, double* distances);

}  // namespace lacuna
