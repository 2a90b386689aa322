// Principal components of a matrix with missing values by iterative PCA:
// the holes are filled, the filled matrix is decomposed, the holes are
// refilled from its leading components, until the filled values settle.
#pragma once

#include "runtime/status.h"

namespace lacuna {

enum class HoleFill : char {
    // Regularised iterative PCA (Josse & Husson 2012, "Handling missing
    // values in exploratory multivariate data analysis methods", J. SFdS
    // 153(2)): each kept singular value d is shrunk to d - tau/d, tau the
    // noise level the discarded components leave.
    regularised = 'r',
    // The unshrunk iteration, the EM algorithm for the fixed-effects PCA
    // model (Kiers 1997, Psychometrika 62(2)).
    expectation_maximisation = 'e',
};

struct IterativePcaInput {
    int rows;
    int columns;
    double** data;  // only read; entries behind a 0 mask entry never
    int** mask;
    int component_count;  // 1 .. min(rows, columns)
    char method;          // a HoleFill code
    int center;           // 1: centre the columns in every iteration; 0: not
    double tolerance;     // >= 0
    int iteration_limit;  // >= 1
};

struct IterativePcaOutput {
    double** scores;              // rows x component_count
    double** components;          // component_count x columns
    double* singular_values;      // component_count
    double* explained_variance;   // component_count
    double* column_means;         // columns
    double** completed;           // rows x columns
    int* iterations;
};

enum class IterativePcaOutcome {
    converged,
    iteration_limit,       // outputs hold the last iterate
    bad_input,             // nothing written
    out_of_memory,         // nothing written
    no_decomposition,      // the decomposition failed; nothing written
};

IterativePcaOutcome iterative_pca(const IterativePcaInput& in,
                                  const IterativePcaOutput& out);

}  // namespace lacuna
