// The join loop shared by the linkages that work on a distance matrix: the
// stored-matrix form of agglomerative clustering, whose rules for the
// distances of a joined cluster are cases of the Lance-Williams update
// (G. N. Lance and W. T. Williams, "A general theory of classificatory
// sorting strategies", The Computer Journal 9, 1967).
//
// Active clusters live in slots 0 .. n-1; the distance between slots a > b
// is distances[a][b].  Each join takes the closest pair (higher slot q,
// lower slot p), lets the linkage rule describe the joined cluster in slot
// p, refills slot q from the last slot and numbers the new cluster
// -(k + 1) at join k.
#pragma once

#include <algorithm>
#include <cstddef>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
#include "tree/closest_pair.h"
#include "tree/tree_node.h"

namespace lacuna {

// Moves the distances of slot `last` into slot `target` (target <= last).
void move_last_slot_distances(double* const* distances, int target, int last);

// The entry of two different slots, in either order.
inline double& slot_distance(double* const* distances, int a, int b) {
    return a > b ? distances[a][b] : distances[b][a];
}

// Every row is its own allocation, so a walk down a column meets a new
// cache line in each row; asking for it some rows ahead overlaps the waits.
inline constexpr int kRowsAhead = 32;
inline void prefetch_entry(const double* entry) {
#if defined(__GNUC__)
    __builtin_prefetch(entry, 1);
#else
    (void)entry;
#endif
}

// Rows first .. end-1 of a join's pass (lower < first, end <= last), row
// `higher` skipped: each row's entries in columns lower and higher are
// rewritten and offered to its cached minimum.  Rows are independent of
// each other, so any split of the range gives the same entries.
template <class Rule>
void update_rows(double* const* distances, const Rule& rule, RowMinima& minima,
                 int higher, int lower, int last, int first, int end) {
    const double* higher_row = distances[higher];
    const int below_higher = end < higher ? end : higher;
    for (int j = first; j < below_higher; ++j) {
        if (j + kRowsAhead < below_higher) prefetch_entry(distances[j + kRowsAhead] + lower);
        double* row = distances[j];
        row[lower] = rule.joined(j, higher_row[j], row[lower]);
        minima.columns_changed(j, lower);
    }
    const double* last_row = distances[last];
    for (int j = first > higher ? first : higher + 1; j < end; ++j) {
        if (j + kRowsAhead < end) {
            prefetch_entry(distances[j + kRowsAhead] + lower);
            prefetch_entry(distances[j + kRowsAhead] + higher);
        }
        double* row = distances[j];
        row[lower] = rule.joined(j, row[higher], row[lower]);
        row[higher] = last_row[j];
        minima.columns_changed(j, lower, higher);
    }
}

// The join of slots (higher, lower) of `slot_count` and the compaction that
// follows it, in one pass over the rows: each row's entries in columns
// lower and higher are read, rewritten and offered to the row minima
// together, instead of one walk down each column per step.  The same
// values land in the same entries as in the steps one after the other.
// The rows between lower and last are split over the team when the rule's
// joined() may run on several threads at once.
template <class Rule>
void join_in_one_pass(double* const* distances, Rule& rule, RowMinima& minima,
                      ThreadTeam& team, std::size_t rows_per_part, int higher,
                      int lower, int slot_count) {
    const int last = slot_count - 1;
    rule.begin_join(higher, lower, slot_count, team);
    double* lower_row = distances[lower];
    const double* higher_row = distances[higher];
    for (int j = 0; j < lower; ++j) {
        lower_row[j] = rule.joined(j, higher_row[j], lower_row[j]);
    }
    const int first = lower + 1;
    const auto rows = static_cast<std::size_t>(last - first);
    const std::size_t parts =
        rule.joined_in_parallel() ? part_count(rows, team.size(), rows_per_part) : 1;
    if (parts > 1) {
        const Rule& shared = rule;
        team.run(rows, parts, [&](std::size_t begin, std::size_t end) noexcept {
            update_rows(distances, shared, minima, higher, lower, last,
                        first + static_cast<int>(begin), first + static_cast<int>(end));
        });
    } else {
        update_rows(distances, rule, minima, higher, lower, last, first, last);
    }
    if (higher < last) {
        double* moved = distances[last];
        moved[lower] = rule.joined(last, moved[higher], moved[lower]);
        std::copy(moved, moved + higher, distances[higher]);
        minima.row_moved(last, higher, lower);
    }
    if (lower >= 1) minima.rescan(lower);
    rule.move_slot(last, higher);
}

// A pass rule (LanceWilliamsPass over a LinkageRule of linkage_rule.h, or
// the centroid linkage's profiles) provides:
//   static constexpr bool lower_slot_first: child order of its nodes;
//   combine(higher, lower, slot_count): make slot `lower` (its distances
//       and per-slot data) describe the joined cluster, before compaction;
//   move_slot(from, to): carry per-slot data along with the compaction;
//   after_compaction(lower, slot_count): called with the remaining count;
// and for the pass over the rows, the same join split up:
//   begin_join(higher, lower, slot_count, team): per-slot data of the
//       joined cluster, before any distance changes (the team's threads at
//       hand);
//   joined(j, from_higher, kept) const: the joined cluster's distance to
//       slot j (numbered before compaction) from the two parts' old
//       distances, as combine() computes it;
//   joined_in_parallel(): whether joined() may run on several threads.
// The pass over the rows may use threads (the full scan uses none); the
// tree is the same for any count.
template <class Rule>
Tree agglomerate(int item_count, double* const* distances, Rule& rule,
                 PairSearch search, PassThreads threads) {
    if (item_count < 2) return Tree();
    Scratch<int> cluster_numbers = Scratch<int>::allocate_int(item_count);
    if (!cluster_numbers) return Tree();
    Tree tree = Tree::allocate(static_cast<std::size_t>(item_count) - 1);
    if (!tree) return Tree();
    for (int i = 0; i < item_count; ++i) cluster_numbers[i] = i;
    // Threads only where a join's pass can give each a part.
    const bool worth_threads = search == PairSearch::row_minima &&
                               static_cast<std::size_t>(item_count) >= 2 * threads.rows_per_part;
    ThreadTeam team(worth_threads ? threads.count : 1);
    // Without memory for the cache the full scan finds the same pairs.
    RowMinima minima;
    if (search == PairSearch::row_minima) {
        minima = RowMinima::build(item_count, distances, team);
    }

    for (int k = 0; k < item_count - 1; ++k) {
        const int slot_count = item_count - k;
        const SlotPair pair = minima ? minima.closest(slot_count)
                                     : find_closest_pair(slot_count, distances);
        TreeNode& node = tree[k];
        node.distance = pair.distance;
        const int higher_cluster = cluster_numbers[pair.higher];
        const int lower_cluster = cluster_numbers[pair.lower];
        node.left = Rule::lower_slot_first ? lower_cluster : higher_cluster;
        node.right = Rule::lower_slot_first ? higher_cluster : lower_cluster;

        const int last = slot_count - 1;
        if (minima) {
            join_in_one_pass(distances, rule, minima, team,
                             threads.rows_per_part, pair.higher, pair.lower,
                             slot_count);
        } else {
            rule.combine(pair.higher, pair.lower, slot_count);
            move_last_slot_distances(distances, pair.higher, last);
            rule.move_slot(last, pair.higher);
            rule.after_compaction(pair.lower, slot_count - 1);
        }
        cluster_numbers[pair.higher] = cluster_numbers[last];
        cluster_numbers[pair.lower] = -(k + 1);
    }
    return tree;
}

}  // namespace lacuna
