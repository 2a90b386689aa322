// In-place adjustment of a host's matrix: base-2 logarithm, then the row
// pass, then the column pass.  Only present values are read or changed.
// A switch in the records starts a step only when it is exactly 1; inside a
// pass that has started, any nonzero switch is on.  Scratch failure is
// silent: the analysis goes on with the data as far as it was adjusted.
#include "interface/adjust.h"

#include <cmath>

#include "runtime/scratch.h"
#include "numeric/order_statistics.h"

namespace lacuna {
namespace {

void log2_transform(double** data, int** mask, int rows, int columns) {
    const double ln2 = std::log(2.0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The mask is tested first: a missing value is never read.
            if (mask[r][c] != 0 && data[r][c] > 0) {
                data[r][c] = std::log(data[r][c]) / ln2;
            } else {
                mask[r][c] = 0;
            }
        }
    }
}

// Mean (when `use_mean`) or median of the k values gathered in `values`,
// which the median reorders.
double centre_of(double* values, int k, bool use_mean) {
    if (!use_mean) return median(k, values);
    double sum = 0.0;
    for (int i = 0; i < k; ++i) sum += values[i];
    return sum / k;
}

bool any_is_one(const AdjustOptions& o) {
    return o.log_transform == 1 || o.center_mean == 1 ||
           o.center_median == 1 || o.normalize == 1;
}

bool pass_requested(const AdjustOptions& o) {
    return o.center_mean == 1 || o.center_median == 1 || o.normalize == 1;
}

}  // namespace

int adjust_rows(double** data, int** mask, int rows, int columns,
                int mean_switch, int median_switch, int normalize_switch) {
    if (rows <= 0) return 1;
    for (int r = 0; r < rows; ++r) {
        double* row = data[r];
        const int* present = mask[r];
        if (mean_switch != 0 || median_switch != 0) {
            auto values = Scratch<double>::allocate_int(columns);
            if (!values) return 0;
            int k = 0;
            for (int c = 0; c < columns; ++c) {
                if (present[c] != 0) values[k++] = row[c];
            }
            if (k > 0) {
                const double centre =
                    centre_of(values.get(), k, mean_switch != 0);
                for (int c = 0; c < columns; ++c) {
                    if (present[c] != 0) row[c] -= centre;
                }
            }
        }
        if (normalize_switch != 0) {
            double s = 0.0;
            for (int c = 0; c < columns; ++c) {
                if (present[c] != 0) s += row[c] * row[c];
            }
            if (s > 0) {
                const double length = std::sqrt(s);
                for (int c = 0; c < columns; ++c) {
                    if (present[c] != 0) row[c] /= length;
                }
            }
        }
    }
    return 1;
}

int adjust_columns(double** data, int** mask, int rows, int columns,
                   int mean_switch, int median_switch, int normalize_switch) {
    if (mean_switch != 0 || median_switch != 0) {
        auto values = Scratch<double>::allocate_int(rows);
        if (!values) return 0;
        for (int c = 0; c < columns; ++c) {
            int k = 0;
            for (int r = 0; r < rows; ++r) {
                if (mask[r][c] != 0) values[k++] = data[r][c];
            }
            if (k > 0) {
                const double centre =
                    centre_of(values.get(), k, mean_switch != 0);
                for (int r = 0; r < rows; ++r) {
                    if (mask[r][c] != 0) data[r][c] -= centre;
                }
            }
        }
    }
    if (normalize_switch != 0) {
        for (int c = 0; c < columns; ++c) {
            double s = 0.0;
            for (int r = 0; r < rows; ++r) {
                if (mask[r][c] != 0) s += data[r][c] * data[r][c];
            }
            if (s > 0) {
                const double length = std::sqrt(s);
                for (int r = 0; r < rows; ++r) {
                    if (mask[r][c] != 0) data[r][c] /= length;
                }
            }
        }
    }
    return 1;
}

void adjust_data(double** data, int** mask, int rows, int columns,
                 const AdjustOptions* row_adjust,
                 const AdjustOptions* column_adjust) {
    if (!any_is_one(*row_adjust) && !any_is_one(*column_adjust)) return;

    if (row_adjust->log_transform == 1 || column_adjust->log_transform == 1) {
        log2_transform(data, mask, rows, columns);
    }
    // A failed pass is not reported: the data stays as far as it got.
    if (pass_requested(*row_adjust)) {
        adjust_rows(data, mask, rows, columns, row_adjust->center_mean,
                    row_adjust->center_median, row_adjust->normalize);
    }
    if (pass_requested(*column_adjust)) {
        adjust_columns(data, mask, rows, columns, column_adjust->center_mean,
                       column_adjust->center_median, column_adjust->normalize);
    }
}

}  // namespace lacuna
