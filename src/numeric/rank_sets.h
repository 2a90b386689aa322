// Spearman's ranks over the features two items share, for items of at most
// 64 features, from sets of features kept with each item: for every present
// feature f, the features whose values lie below f's ("below") and those
// whose values lie below or equal it ("up to", f included).  Over a shared
// set S, f's rank is then (|below & S| + |up to & S| - 1) / 2, the rank a
// sort of the shared values gives it (ties sharing the mean of their
// places), with no sort and no merge: a few population counts per feature.
//
// The ranks are multiples of 1/2 and, with at most 64 features, the sums of
// their squares and products stay far below 2^51: every partial sum is
// exact in a double whatever the order of its terms.  So the sums taken
// here in integers equal, bit for bit, the sums spearman_from_ranks takes
// in feature order, and so does the distance.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lacuna {

constexpr int kRankSetFeatures = 64;

// Words per item of n features: the presence word, a word that is 1 when
// two present values are equal (else 0), then n "below" words and n "up
// to" words, both 0 for absent features.
inline std::size_t rank_set_words(int n) { return 2 + 2 * static_cast<std::size_t>(n); }

// The sets of an item of n (<= 64) features from its `count` present
// features in ascending order of value (equal values adjacent) and its
// values key[f * key_stride] (numbers only; equal exactly when the values
// are).
void build_rank_sets(const int* sorted, int count, const double* key,
                     std::size_t key_stride, int n, std::uint64_t* sets);

// 1 - Spearman's rank correlation over the features both items have (0
// when they share none), the bits spearman_from_ranks gives on the ranks
// shared_ranks gives both items.
double spearman_from_rank_sets(const std::uint64_t* x, const std::uint64_t* y, int n);

// The same for many items: out[j] = spearman_from_rank_sets(x, y + j *
// stride, n) for j < count, the pairs' sums first and then their closing
// formulas, so that the closings' divisions overlap.  untied: room for
// count ints.
void spearman_from_rank_sets_many(const std::uint64_t* x, const std::uint64_t* y,
                                  std::size_t stride, int count, int n, int* untied,
                                  double* out);

// The variants they choose from, all with the same bits (the sums are
// exact integers): the portable count; the processor's population count
// instruction (when popcnt_available()); and, for pairs without ties, four
// features at a time in AVX2 (when rank_sets_avx2_available()).
double spearman_from_rank_sets_portable(const std::uint64_t* x, const std::uint64_t* y,
                                        int n);
double spearman_from_rank_sets_popcnt(const std::uint64_t* x, const std::uint64_t* y,
                                      int n);
double spearman_from_rank_sets_avx2(const std::uint64_t* x, const std::uint64_t* y, int n);
void spearman_from_rank_sets_many_portable(const std::uint64_t* x, const std::uint64_t* y,
                                           std::size_t stride, int count, int n, int* untied,
                                           double* out);
void spearman_from_rank_sets_many_popcnt(const std::uint64_t* x, const std::uint64_t* y,
                                         std::size_t stride, int count, int n, int* untied,
                                         double* out);
void spearman_from_rank_sets_many_avx2(const std::uint64_t* x, const std::uint64_t* y,
                                       std::size_t stride, int count, int n, int* untied,
                                       double* out);
bool popcnt_available();
bool rank_sets_avx2_available();

// 1 - Spearman over m >= 1 shared features of two items without ties,
// from the sum of their rank products.
double spearman_without_ties(std::int64_t products, int m);

}  // namespace lacuna
