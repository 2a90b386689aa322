// The clusters of a stored distance matrix under one Lance-Williams rule,
// as the nearest-neighbour chain and the generic algorithm ask for them.
//
// The matrix is the ragged lower triangle of slots (distances[a][b] for
// a > b); a join writes the joined cluster's distances into the kept slot
// by the rule, the absorbed part as x and the kept part as y, and the last
// slot then moves into the absorbed one.
#pragma once

#include <cmath>
#include <cstddef>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
#include "tree/agglomeration.h"
#include "tree/linkage_rule.h"

namespace lacuna {

template <LinkageRule Update>
class MatrixClusters {
public:
    // sizes: item_count ints, set to 1 here.
    MatrixClusters(double* const* distances, int* sizes, int item_count, ThreadTeam& team)
        : distances_(distances), sizes_(sizes), team_(team) {
        for (int i = 0; i < item_count; ++i) sizes_[i] = 1;
    }

    double distance(int a, int b) const { return slot_distance(distances_, a, b); }

    // out[j] = distance(s, j) for j in [first, end), j != s.
    void distances_from(int s, int first, int end, double* out) const {
        const double* row = distances_[s];
        const int below = end < s ? end : s;
        for (int j = first; j < below; ++j) out[j] = row[j];
        // Down the column every entry is in a row of its own: the rows
        // some way ahead are asked for while the current ones are read.
        const int start = first > s ? first : s + 1;
        for (int j = start; j < end; ++j) {
            if (j + kRowsAhead < end) prefetch_entry(distances_[j + kRowsAhead] + s);
            out[j] = distances_[j][s];
        }
    }

    void join(int kept, int absorbed, int slot_count) {
        const double between = distance(kept, absorbed);
        const double size_x = static_cast<double>(sizes_[absorbed]);
        const double size_y = static_cast<double>(sizes_[kept]);
        const auto update = [&](int first, int end) {
            for (int j = first; j < end; ++j) {
                if (j + kRowsAhead < end && j + kRowsAhead > kept) {
                    prefetch_entry(distances_[j + kRowsAhead] + kept);
                    if (j + kRowsAhead > absorbed) prefetch_entry(distances_[j + kRowsAhead] + absorbed);
                }
                if (j == kept || j == absorbed) continue;
                double& target = slot_distance(distances_, kept, j);
                target = Update::joined(JoinTerms{distance(absorbed, j), target, between,
                                                  size_x, size_y,
                                                  static_cast<double>(sizes_[j])});
            }
        };
        // Each entry is its own: any split gives the same values.
        const auto count = static_cast<std::size_t>(slot_count);
        const std::size_t parts = part_count(count, team_.size(), kSlotsPerPart);
        if (parts > 1) {
            team_.run(count, parts, [&](std::size_t b, std::size_t e) noexcept {
                update(static_cast<int>(b), static_cast<int>(e));
            });
        } else {
            update(0, slot_count);
        }
        sizes_[kept] += sizes_[absorbed];
    }

    void move(int from, int to) {
        move_last_slot_distances(distances_, to, from);
        sizes_[to] = sizes_[from];
    }

    static double height(double value) {
        if constexpr (Update::on_squares) return std::sqrt(value);
        return value;
    }

private:
    static constexpr std::size_t kSlotsPerPart = 4096;
    double* const* distances_;
    int* sizes_;
    ThreadTeam& team_;
};

}  // namespace lacuna
