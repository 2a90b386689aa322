// The k-means kernel table of every instruction set this machine has
// against plain definitions: member sums in member order (the same bits),
// and the runs of staying items with the sums of their terms.
#include "partition/partition_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "numeric/lane_set.h"
#include "support/lane_sets.h"

namespace {

using lacuna::LaneSet;

// Equality on the bit patterns is stricter than on doubles: 0.0 and -0.0 count as different, so a
// sum has to match down to its last bit and its sign.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Rows of random values, about one value in five missing; complete[i] for
// the rows with every value.
struct Rows {
    // Only rows 1, 4, 7 and so on can lose values, so at least two rows in three are complete and
    // a member list can mix both kinds.
    Rows(int n, int f, unsigned seed) : values(n, std::vector<double>(f)), present(n) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> value(-3.0, 3.0);
        for (int i = 0; i < n; ++i) {
            present[i].assign(f, 1);
            for (int k = 0; k < f; ++k) {
                values[i][k] = value(random);
                // The drawn value stays in place under a cleared flag, so a sum that ignored the
                // flags would come out wrong instead of adding a harmless zero.
                if (i % 3 == 1 && random() % 5 == 0) present[i][k] = 0;
            }
            // Worked out from the flags, not from the row number: a row that could have lost
            // values but kept them all counts as complete too.
            bool whole = true;
            for (int k = 0; k < f; ++k) whole = whole && present[i][k] != 0;
            complete.push_back(whole ? 1 : 0);
        }
        // These pointers reach into the inner vectors, so they are taken once the rows are filled.
        // Elements may be changed in place afterwards, but resizing a row would leave its pointer
        // dangling, and a copied Rows would still point into the original.
        for (auto& r : values) data.push_back(r.data());
        for (auto& m : present) mask.push_back(m.data());
        for (auto& m : present) {
            std::uint64_t w = 0;
            // Feature k goes to bit k, so flags 1, 0, 1 give the word 5. The limit of 64 keeps the
            // shift inside the word's width.
            for (int k = 0; k < f && k < 64; ++k) w |= std::uint64_t{m[k] != 0 ? 1u : 0u} << k;
            words.push_back(w);
        }
    }
    // The view borrows the pointer arrays, so the Rows must outlive it; the width is read from row
    // 0, so there must be at least one row.
    lacuna::ItemView view() const {
        return {static_cast<int>(values.size()), static_cast<int>(values[0].size()),
                data.data(), mask.data(), 0};
    }
    std::vector<std::vector<double>> values;
    std::vector<std::vector<int>> present;
    std::vector<unsigned char> complete;
    std::vector<const double*> data;
    std::vector<const int*> mask;
    std::vector<std::uint64_t> words;  // the presence as bits (the first 64 features)
};

TEST(PartitionKernels, MemberSumsAreThePlainSumsInMemberOrder) {
    // Widths that end inside a vector and fill whole ones.
    for (const int features : {1, 3, 4, 7, 20, 33}) {
        SCOPED_TRACE(features);
        const Rows rows(60, features, 7u + static_cast<unsigned>(features));
        const lacuna::ItemView items = rows.view();
        // The first list is not ascending (5 comes before 1), so adding in row order can change
        // the last bits. The lengths, 9 and 11, differ so that the paired kernel has to go on with
        // one cluster after the other has run out.
        const std::vector<int> members[2] = {{0, 5, 1, 9, 13, 22, 40, 41, 58},
                                             {2, 3, 4, 6, 7, 8, 30, 31, 32, 33, 59}};
        // The flags read from the mask rows, and from presence words.
        for (const std::uint64_t* words : {static_cast<const std::uint64_t*>(nullptr),
                                           rows.words.data()}) {
        lacuna_test::on_every_lane_set([&](LaneSet set) {
            const lacuna::PartitionKernels& kernels = lacuna::partition_kernels(set);
            // Features are summed in groups of at most member_group, the last one taking what is
            // left: with groups of 8, 33 features would make four full groups and one of width 1.
            for (int first = 0; first < features; first += kernels.member_group) {
                const int width = features - first < kernels.member_group
                                      ? features - first
                                      : kernels.member_group;
                for (int c = 0; c < 2; ++c) {
                    // Each buffer has exactly width entries, so a kernel must not store a full
                    // vector past the end of a narrow last group.
                    std::vector<double> sum(width);
                    std::vector<int> count(width);
                    lacuna::PieceSums out{sum.data(), count.data(), 0, words};
                    kernels.sum_members(items, rows.complete.data(), members[c].data(),
                                        static_cast<int>(members[c].size()), first, width,
                                        out);
                    for (int k = 0; k < width; ++k) {
                        // The reference adds one member at a time in list order, because
                        // floating-point addition in another grouping may round differently.
                        double expected = 0.0;
                        int present = 0, whole = 0;
                        for (const int i : members[c]) {
                            if (rows.present[i][first + k] == 0) continue;
                            expected += rows.values[i][first + k];
                            present += 1;
                        }
                        for (const int i : members[c]) whole += rows.complete[i];
                        EXPECT_EQ(bits(sum[k]), bits(expected)) << "feature " << first + k;
                        // Complete members are counted once in whole, and count[k] holds only the
                        // members with gaps that have the feature. With 6 complete members and 2
                        // others having it, count[k] is 2, whole is 6 and present is 8.
                        EXPECT_EQ(count[k] + out.whole, present);
                        EXPECT_EQ(out.whole, whole);
                    }
                }
            }
            // The paired kernel is optional. This return leaves only the lambda, so the remaining
            // instruction sets are still tested.
            if (kernels.sum_two_members == nullptr) return;
            // Two clusters at once: each the bits of its own sums.
            const int width = features < kernels.paired_group ? features : kernels.paired_group;
            std::vector<double> sums[2] = {std::vector<double>(width), std::vector<double>(width)};
            std::vector<int> counts[2] = {std::vector<int>(width), std::vector<int>(width)};
            lacuna::PieceSums out[2] = {{sums[0].data(), counts[0].data(), 0, words},
                                        {sums[1].data(), counts[1].data(), 0, words}};
            const int* const lists[2] = {members[0].data(), members[1].data()};
            const int sizes[2] = {static_cast<int>(members[0].size()),
                                  static_cast<int>(members[1].size())};
            kernels.sum_two_members(items, rows.complete.data(), lists, sizes, 0, width, out);
            for (int c = 0; c < 2; ++c) {
                std::vector<double> one(width);
                std::vector<int> count(width);
                // The single-cluster kernel, compared with plain sums above, is the reference
                // here. It splits complete members from gapped ones in the same way, so counts and
                // whole can be compared directly.
                lacuna::PieceSums alone{one.data(), count.data(), 0, words};
                kernels.sum_members(items, rows.complete.data(), lists[c], sizes[c], 0, width,
                                    alone);
                for (int k = 0; k < width; ++k) {
                    EXPECT_EQ(bits(sums[c][k]), bits(one[k]));
                    EXPECT_EQ(counts[c][k], count[k]);
                }
                EXPECT_EQ(out[c].whole, alone.whole);
            }
        });
        }
    }
}

// The kernel returns the index of the first item whose nearest cluster differs from its own, or
// the end of the range if there is none; the sums cover only the items before that index.
TEST(PartitionKernels, StayingRunsEndAtTheFirstMoverWithTheirTerms) {
    // Movers at the start, inside a block of eight, at a block's edge and
    // none at all.
    const int n = 45;
    for (const int mover : {0, 3, 8, 16, 44, n}) {
        SCOPED_TRACE(mover);
        std::vector<int> ids(n), nearest(n);
        std::vector<double> terms(n);
        for (int i = 0; i < n; ++i) {
            ids[i] = i % 4;
            // Adding 1 modulo 4 always names another cluster, 3 becoming 0, so exactly one item
            // moves; when mover equals n, no index matches and all stay.
            nearest[i] = i == mover ? (i + 1) % 4 : ids[i];
            // Every seventh term is negative, item 7 giving -2.69, so that the sum and the sum of
            // magnitudes differ and cannot be mistaken for each other.
            terms[i] = (i % 7 == 0 ? -1.0 : 1.0) * (0.1 + 0.37 * i);
        }
        lacuna_test::on_every_lane_set([&](LaneSet set) {
            const auto pass = lacuna::partition_kernels(set).pass_staying;
            lacuna::TotalEstimate none;
            // With null terms only the length of the run is asked for, and it must be the same as
            // with terms.
            EXPECT_EQ(pass(ids.data(), nearest.data(), nullptr, 0, n, none), mover);
            lacuna::TotalEstimate sums;
            EXPECT_EQ(pass(ids.data(), nearest.data(), terms.data(), 0, n, sums), mover);
            // An estimate: the terms passed over in any grouping.
            double expected = 0.0, size = 0.0;
            for (int i = 0; i < mover; ++i) {
                expected += terms[i];
                size += terms[i] < 0 ? -terms[i] : terms[i];
            }
            // Rounding error grows with the magnitudes added, not with a sum that may cancel, so
            // the tolerance scales with size; the 1.0 keeps it above zero when the first item
            // moves and nothing is summed.
            EXPECT_NEAR(sums.sum, expected, 1e-13 * (size + 1.0));
            EXPECT_NEAR(sums.magnitude, size, 1e-13 * (size + 1.0));
        });
    }
}

}  // namespace

// The bounds' sums for items with gaps: each item's terms over its present
// features added in feature order, whatever the absent values hold (NaN
// here), for every width around the kernels' groups of four, the presence
// read from the flags or from the words.
TEST(PartitionKernels, GappedPairSumsAreThePlainSumsOverPresentFeatures) {
    for (const int f : {1, 3, 4, 5, 8, 11, 20}) {
        Rows rows(8, f, 40u + static_cast<unsigned>(f));
        // Only the centres' values are used, by the reference and the kernel alike; their own
        // presence flags play no part.
        Rows centres(8, f, 90u + static_cast<unsigned>(f));
        std::mt19937 random(7u);
        std::vector<double> weights(f);
        // Weights run from 0.25 to 2.875 in steps of 0.375, all exact in binary.
        for (double& w : weights) w = 0.25 + (random() % 8) * 0.375;
        for (int i = 0; i < 8; ++i) {
            for (int k = 0; k < f; ++k) {
                // Written in place, so rows.mask shows the new flags, while rows.words and
                // rows.complete still describe the constructor's; hence the separate words below.
                rows.present[i][k] = random() % 4 == 0 ? 0 : 1;
                if (rows.present[i][k] == 0) rows.values[i][k] = std::nan("");
            }
        }
        // The presence as words too, the flags' memory left as it was.
        std::vector<std::uint64_t> words(8, 0);
        for (int i = 0; i < 8; ++i) {
            for (int k = 0; k < f; ++k) {
                words[i] |= std::uint64_t{rows.present[i][k] != 0 ? 1u : 0u} << k;
            }
        }
        for (const bool squared : {true, false}) {
            double plain[8];
            for (int u = 0; u < 8; ++u) {
                double sum = 0.0;
                for (int k = 0; k < f; ++k) {
                    if (rows.present[u][k] == 0) continue;
                    const double d = rows.values[u][k] - centres.values[u][k];
                    // The grouping matters: (w * d) * d can round differently from w * (d * d),
                    // and the comparison is by bits.
                    sum += squared ? (weights[k] * d) * d : std::fabs(d) * weights[k];
                }
                plain[u] = sum;
            }
            lacuna_test::on_every_lane_set([&](LaneSet set) {
                const lacuna::BoundsKernels* const wide = lacuna::partition_kernels(set).bounds;
                if (wide == nullptr) return;
                for (const bool by_words : {false, true}) {
                    double sums[8];
                    // One call handles eight separate pairs, item u against centre u, and writes
                    // one sum for each.
                    wide->gapped_sums8(rows.data.data(), rows.mask.data(),
                                       by_words ? words.data() : nullptr, centres.data.data(),
                                       weights.data(), f, squared, sums);
                    for (int u = 0; u < 8; ++u) {
                        EXPECT_EQ(bits(sums[u]), bits(plain[u]))
                            << "features " << f << " squared " << squared << " item " << u
                            << " by words " << by_words;
                    }
                }
            });
        }
    }
}
