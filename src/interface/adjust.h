// In-place adjustment of a host's matrix before an analysis: base-2
// logarithm, then row centring/normalisation, then column
// centring/normalisation.  Only present values (mask nonzero) are read.
#pragma once

#include "lacuna.h"

namespace lacuna {

void adjust_data(double** data, int** mask, int rows, int columns,
                 const AdjustOptions* row_adjust,
                 const AdjustOptions* column_adjust);

// The two passes take the matrix as arguments (one call at a time gives the
// same results as a process-wide target).  Return 1, or 0 when their
// scratch array could not be allocated.
int adjust_rows(double** data, int** mask, int rows, int columns,
                int mean_switch, int median_switch, int normalize_switch);
int adjust_columns(double** data, int** mask, int rows, int columns,
                   int mean_switch, int median_switch, int normalize_switch);

}  // namespace lacuna
