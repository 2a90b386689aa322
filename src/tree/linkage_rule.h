// Linkage rules as Lance-Williams updates (G. N. Lance and W. T. Williams,
// "A general theory of classificatory sorting strategies", The Computer
// Journal 9, 1967): when clusters x and y are joined, the joined cluster's
// distance to a third cluster i follows from d(x, i), d(y, i), d(x, y) and
// the three clusters' sizes.  Each rule writes its update once; the
// matrix linkages, the nearest-neighbour chain and the generic algorithm
// all call it.
//
// How to add a rule: write a struct with joined(), `reducible` and
// `on_squares` below, add it to LinkageMethod, linkage_method_of() and
// with_linkage_rule(), and list it in the header of the exports.
#pragma once

#include <cmath>
#include <concepts>
#include <optional>

namespace lacuna {

// The terms of one update.  x is the part the pass calls "higher" (the
// cluster whose distances are folded into the kept one's), y the kept part.
struct JoinTerms {
    double to_x;     // d(x, i)
    double to_y;     // d(y, i)
    double between;  // d(x, y)
    double size_x;   // item counts, exact in a double
    double size_y;
    double size_i;
};

// A rule: the update, whether the linkage is reducible (a joined cluster is
// never closer to a third than the nearer of its parts was, so that the
// nearest-neighbour chain finds the same joins), and whether the update is
// meant for squared Euclidean distances (the matrix is squared on entry and
// the heights are the square roots of the joins' values).
template <class Rule>
concept LinkageRule = requires(const JoinTerms& terms) {
    { Rule::joined(terms) } -> std::same_as<double>;
    { Rule::reducible } -> std::convertible_to<bool>;
    { Rule::on_squares } -> std::convertible_to<bool>;
};

// Where both parts' terms are NaN, the kept part's NaN is the one that
// comes out, stated here so that no operand order the compiler picks for
// the addition can change it.
inline double kept_nan_sum(double from_x, double from_y) {
    return std::isnan(from_y) ? from_y : from_x + from_y;
}

// Single linkage: the smaller distance (a NaN never replaces a number).
struct SingleUpdate {
    static constexpr bool reducible = true;
    static constexpr bool on_squares = false;
    static double joined(const JoinTerms& t) {
        return t.to_x < t.to_y || std::isnan(t.to_y) ? t.to_x : t.to_y;
    }
};

// Complete linkage: only a strictly larger distance replaces the kept one,
// so NaN never does, and a kept NaN stays.
struct CompleteUpdate {
    static constexpr bool reducible = true;
    static constexpr bool on_squares = false;
    static double joined(const JoinTerms& t) {
        return t.to_x > t.to_y ? t.to_x : t.to_y;
    }
};

// Average linkage (UPGMA): the size-weighted mean.
struct AverageUpdate {
    static constexpr bool reducible = true;
    static constexpr bool on_squares = false;
    static double joined(const JoinTerms& t) {
        return kept_nan_sum(t.size_x * t.to_x, t.size_y * t.to_y) /
               (t.size_x + t.size_y);
    }
};

// Weighted average linkage (WPGMA, McQuitty's): the plain mean.
struct WeightedUpdate {
    static constexpr bool reducible = true;
    static constexpr bool on_squares = false;
    static double joined(const JoinTerms& t) {
        return kept_nan_sum(t.to_x, t.to_y) * 0.5;
    }
};

// Ward's minimum variance: on squared Euclidean distances the value is
// twice the growth of the within-cluster sum of squares a join would cause.
template <bool Squares>
struct WardUpdateOf {
    static constexpr bool reducible = true;
    static constexpr bool on_squares = Squares;
    static double joined(const JoinTerms& t) {
        const double from_x = (t.size_x + t.size_i) * t.to_x;
        const double from_y = (t.size_y + t.size_i) * t.to_y;
        return (kept_nan_sum(from_x, from_y) - t.size_i * t.between) /
               (t.size_x + t.size_y + t.size_i);
    }
};

// Centroid linkage (UPGMC): on squared Euclidean distances, the squared
// distance between the size-weighted centroids.
template <bool Squares>
struct CentroidUpdateOf {
    static constexpr bool reducible = false;
    static constexpr bool on_squares = Squares;
    static double joined(const JoinTerms& t) {
        const double size = t.size_x + t.size_y;
        const double mean = kept_nan_sum(t.size_x * t.to_x, t.size_y * t.to_y) / size;
        return mean - t.size_x * t.size_y * t.between / (size * size);
    }
};

// Median linkage (WPGMC): on squared Euclidean distances, the squared
// distance between the midpoints of the parts' centres.
template <bool Squares>
struct MedianUpdateOf {
    static constexpr bool reducible = false;
    static constexpr bool on_squares = Squares;
    static double joined(const JoinTerms& t) {
        return kept_nan_sum(0.5 * t.to_x, 0.5 * t.to_y) - 0.25 * t.between;
    }
};

using WardUpdate = WardUpdateOf<true>;
using CentroidUpdate = CentroidUpdateOf<true>;
using MedianUpdate = MedianUpdateOf<true>;
// R's forms: the same updates on the distances as they are given.
using WardUnsquaredUpdate = WardUpdateOf<false>;
using CentroidUnsquaredUpdate = CentroidUpdateOf<false>;
using MedianUnsquaredUpdate = MedianUpdateOf<false>;

static_assert(LinkageRule<SingleUpdate> && LinkageRule<CompleteUpdate> &&
              LinkageRule<AverageUpdate> && LinkageRule<WeightedUpdate> &&
              LinkageRule<WardUpdate> && LinkageRule<CentroidUpdate> &&
              LinkageRule<MedianUpdate>);

// The linkage methods of the 1.2 tree exports, by their one-letter codes
// (the ten's trees take single, complete, average and centroid of them).
enum class LinkageMethod {
    single,              // 's'
    complete,            // 'm'
    average,             // 'a'
    weighted,            // 'q' (McQuitty)
    centroid,            // 'c'
    median,              // 'd'
    ward,                // 'w' (R's ward.D2)
    ward_unsquared,      // 'W' (R's ward.D)
    centroid_unsquared,  // 'C' (R's "centroid" on the distances given)
    median_unsquared,    // 'D' (R's "median" on the distances given)
};

// The method of a code; none for a code outside the table.
constexpr std::optional<LinkageMethod> linkage_method_of(char code) {
    switch (code) {
        case 's': return LinkageMethod::single;
        case 'm': return LinkageMethod::complete;
        case 'a': return LinkageMethod::average;
        case 'q': return LinkageMethod::weighted;
        case 'c': return LinkageMethod::centroid;
        case 'd': return LinkageMethod::median;
        case 'w': return LinkageMethod::ward;
        case 'W': return LinkageMethod::ward_unsquared;
        case 'C': return LinkageMethod::centroid_unsquared;
        case 'D': return LinkageMethod::median_unsquared;
        default: return std::nullopt;
    }
}

// body(Update{}) with the rule of `method`.
template <class Body>
decltype(auto) with_linkage_rule(LinkageMethod method, Body&& body) {
    switch (method) {
        case LinkageMethod::single: return body(SingleUpdate{});
        case LinkageMethod::complete: return body(CompleteUpdate{});
        case LinkageMethod::average: return body(AverageUpdate{});
        case LinkageMethod::weighted: return body(WeightedUpdate{});
        case LinkageMethod::centroid: return body(CentroidUpdate{});
        case LinkageMethod::median: return body(MedianUpdate{});
        case LinkageMethod::ward: return body(WardUpdate{});
        case LinkageMethod::ward_unsquared: return body(WardUnsquaredUpdate{});
        case LinkageMethod::centroid_unsquared: return body(CentroidUnsquaredUpdate{});
        case LinkageMethod::median_unsquared: break;
    }
    return body(MedianUnsquaredUpdate{});
}

}  // namespace lacuna
