/*
 * Holds the plain k-means kernels and picks the table a caller uses. Callers ask partition_kernels
 * for a table and call its entries by pointer. The plain versions handle one item after another
 * and set the order of additions whose bits the wider tables must reproduce.
 */
#include "partition/partition_kernels.h"

namespace lacuna {

// Defined in partition_kernels_avx2.cpp, constant-initialized: null where
// this build has no AVX2 kernels.
extern const PartitionKernels* const kPartitionKernelsAvx2;

namespace {

void nearest_of_four_plain(const double* const d[4], const int own[4], int cluster_count,
                           Nearest found[4]) {
    for (int u = 0; u < 4; ++u) found[u] = nearest_centroid(d[u], own[u], cluster_count);
}

// Up to kRegisters features at a time, in registers.
constexpr int kRegisters = 8;

void sum_members_plain(const ItemView& items, const unsigned char* complete,
                     const int* member, int member_count, int first, int width,
                     PieceSums& out) {
    // width must not exceed kRegisters, as these arrays have no room beyond it.
    double sum[kRegisters] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int count[kRegisters] = {0, 0, 0, 0, 0, 0, 0, 0};
    int whole = 0;
    for (int m = 0; m < member_count; ++m) {
        const int i = member[m];
        const double* const row = items.row(i) + first;
        if (complete != nullptr && complete[i] != 0) {
            for (int k = 0; k < width; ++k) sum[k] += row[k];
            // Counted once for all features: the number of values summed at feature k is count[k]
            // + whole.
            whole += 1;
            continue;
        }
        const int* const present = items.mask_row(i) + first;
        // With words 1011 in binary and first 1, bits is 101: features 1 and 3 are present,
        // feature 2 is not.
        const std::uint64_t bits = out.words != nullptr ? out.words[i] >> first : 0;
        for (int k = 0; k < width; ++k) {
            if (out.words != nullptr ? (bits >> k & 1u) != 0 : present[k] != 0) {
                sum[k] += row[k];
                count[k] += 1;
            }
        }
    }
    for (int k = 0; k < width; ++k) {
        out.sum[k] = sum[k];
        out.count[k] = count[k];
    }
    out.whole = whole;
}

constexpr PartitionKernels kPlain{pass_staying_plain, nearest_of_four_plain,
                                  sum_members_plain, kRegisters, nullptr, 0, nullptr};

}  // namespace

int pass_staying_plain(const int* ids, const int* nearest, const double* terms, int i,
                       int count, TotalEstimate& sums) {
    if (terms == nullptr) {
        while (i < count && ids[i] == nearest[i]) ++i;
        return i;
    }
    // With ids 0 0 1 and nearest 0 0 2, the terms of items 0 and 1 are added and 2 is returned;
    // the moving item's term is left out.
    for (; i < count && ids[i] == nearest[i]; ++i) sums.add(terms[i]);
    return i;
}

const PartitionKernels& partition_kernels(LaneSet set) {
    if (set == LaneSet::avx2 && kPartitionKernelsAvx2 != nullptr) return *kPartitionKernelsAvx2;
    return kPlain;
}

}  // namespace lacuna
