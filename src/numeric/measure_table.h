// The distance measures as one table.  A row holds everything the library
// knows of a measure: its code, its name, the one-pair function, the sweep
// of one item against many and the form of its panel sums where it has
// them, the scratch it needs and whether it is a squared distance.
//
// Adding a measure is one row here plus its kernels: the one-pair function
// (numeric/distance.h), its sweep when it has one (numeric/distance_sweep.h)
// and, when its panel sums are a kind the panels already keep, the close
// of its distance from them (DifferenceClose below); its code also goes
// into numeric/measure_codes.h, which the 1.2 exports read (a check below
// keeps the two in step), and into the Python and R tables, which a test
// checks against this source.
#pragma once

#include "numeric/distance.h"
#include "numeric/distance_sweep.h"

namespace lacuna {

using PairDistance = double (*)(const ItemView& x, int i, const ItemView& y, int j,
                                const PairContext& c);

// The scratch a measure takes when it is built.
enum class MeasureScratch {
    none,
    spearman_ranks,  // RankScratch::for_spearman, required
    kendall_ranks,   // RankScratch::for_kendall
};

// The sums the panels keep for four pairs at a time (numeric/panel_sweep.h).
enum class PanelSums {
    none,                  // no panel form
    squared_differences,   // sum w (x - y)^2 and the shared weight
    absolute_differences,  // sum w |x - y| and the shared weight
    moments,               // the weighted moments of Pearson's r
    uncentered,            // the uncentred sums
    spearman_ranks,        // the ranks' products
};

// How a measure of differences closes from its sum and shared weight.
enum class DifferenceClose {
    none,         // not a difference measure
    mean,         // sum / Wshared (0 when nothing is shared)
    scaled,       // (W / Wshared) * sum
    scaled_root,  // sqrt((W / Wshared) * sum)
};

struct MeasureRow {
    char code;
    MeasureKind kind;
    const char* name;  // as the bindings name it
    PairDistance pair;
    SweepDistances sweep;  // null: pair by pair
    PanelSums panel;
    DifferenceClose close;
    MeasureScratch scratch;
    bool squared;   // already a squared distance (k-means++ takes it as D^2)
    bool absolute;  // a correlation taken as its absolute value
};

// The row of a measure.
const MeasureRow& measure_row(MeasureKind kind);

// The row of a metric code; every unknown code has the row of 'e'.
const MeasureRow& measure_row_of_code(char code);

}  // namespace lacuna
