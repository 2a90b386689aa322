/*
 * Keeps the measures in one constant table and finds a row by kind or by metric code. A kind
 * indexes the table directly; a code first goes through a 256-entry index built at compile time,
 * so neither lookup searches. The static assertions stop the build when the rows leave the order
 * of the enum, when 'e' is no longer the first row, or when the codes differ from those of
 * measure_codes.h.
 */
#include "numeric/measure_table.h"

#include <cstddef>

#include "numeric/measure_codes.h"

namespace lacuna {
namespace {

using S = MeasureScratch;
using P = PanelSums;
using D = DifferenceClose;
using K = MeasureKind;

// In the order of MeasureKind.
constexpr MeasureRow kMeasures[] = {
    {'e', K::euclidean, "mean-squared", euclidean_distance, euclidean_sweep,
     P::squared_differences, D::mean, S::none, true, false},
    {'b', K::cityblock, "mean-absolute", cityblock_distance, cityblock_sweep,
     P::absolute_differences, D::mean, S::none, false, false},
    {'c', K::pearson, "pearson", pearson_distance, pearson_sweep, P::moments, D::none, S::none,
     false, false},
    {'a', K::absolute_pearson, "abs-pearson", abs_pearson_distance, abs_pearson_sweep,
     P::moments, D::none, S::none, false, true},
    {'u', K::uncentered, "uncentered", uncentered_distance, uncentered_sweep, P::uncentered,
     D::none, S::none, false, false},
    {'x', K::absolute_uncentered, "abs-uncentered", abs_uncentered_distance,
     abs_uncentered_sweep, P::uncentered, D::none, S::none, false, true},
    {'s', K::spearman, "spearman", spearman_distance, nullptr, P::spearman_ranks, D::none,
     S::spearman_ranks, false, false},
    {'k', K::kendall, "kendall", kendall_distance, nullptr, P::none, D::none, S::kendall_ranks,
     false, false},
    {'E', K::scaled_euclidean, "euclidean", scaled_euclidean_distance, scaled_euclidean_sweep,
     P::squared_differences, D::scaled_root, S::none, false, false},
    {'q', K::scaled_sqeuclidean, "sqeuclidean", scaled_sqeuclidean_distance,
     scaled_sqeuclidean_sweep, P::squared_differences, D::scaled, S::none, true, false},
    {'B', K::scaled_cityblock, "cityblock", scaled_cityblock_distance, scaled_cityblock_sweep,
     P::absolute_differences, D::scaled, S::none, false, false},
};

constexpr std::size_t kMeasureCount = sizeof(kMeasures) / sizeof(kMeasures[0]);

constexpr bool rows_in_kind_order() {
    for (std::size_t r = 0; r < kMeasureCount; ++r) {
        // The kind serves as the index in measure_row, so a row out of place would hand one
        // measure the functions of another.
        if (static_cast<std::size_t>(kMeasures[r].kind) != r) return false;
    }
    return true;
}
static_assert(rows_in_kind_order(), "rows in the order of MeasureKind");
static_assert(kMeasures[0].code == 'e', "unknown codes take the first row, 'e'");

// The 1.2 exports' codes are the table's, every other byte none of them.
constexpr bool codes_agree() {
    // From -128 to 127 the cast reaches each of the 256 char values once, whether char is signed
    // or not.
    for (int byte = -128; byte < 128; ++byte) {
        const char code = static_cast<char>(byte);
        bool in_table = false;
        for (const MeasureRow& row : kMeasures) in_table = in_table || row.code == code;
        if (in_table != is_measure_code(code)) return false;
    }
    return true;
}
static_assert(codes_agree(), "measure_codes.h lists the table's codes");

// The row of each byte, for one lookup per code.
struct CodeIndex {
    unsigned char row[256] = {};
    constexpr CodeIndex() {
        for (std::size_t r = 0; r < kMeasureCount; ++r) {
            // The cast to unsigned char keeps codes above 127 from becoming negative indices. 'b',
            // in row 1, gives row['b'] = 1, while bytes without a row keep the 0 of the
            // initializer.
            row[static_cast<unsigned char>(kMeasures[r].code)] = static_cast<unsigned char>(r);
        }
    }
};
constexpr CodeIndex kCodeIndex{};  // unknown bytes: row 0, 'e'

}  // namespace

const MeasureRow& measure_row(MeasureKind kind) {
    // No bounds check: the kind must be one of the enumerators that have a row.
    return kMeasures[static_cast<std::size_t>(kind)];
}

const MeasureRow& measure_row_of_code(char code) {
    return kMeasures[kCodeIndex.row[static_cast<unsigned char>(code)]];
}

MeasureKind measure_kind(char metric) { return measure_row_of_code(metric).kind; }

bool is_squared_distance(MeasureKind kind) { return measure_row(kind).squared; }

}  // namespace lacuna
