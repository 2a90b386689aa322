// The reliability programs link every object of the library and refer to
// the exports weakly, so they build while parts of the library are still
// missing; a missing export then shows up as a null address at run time
// and is reported, not silently passed.
#pragma once

#include "lacuna.h"

#pragma weak CLibDistancematrix
#pragma weak CLibCalculate_weights
#pragma weak CLibGetclustercentroids
#pragma weak CLibKcluster
#pragma weak CLibKmedoids
#pragma weak CLibGetclustermedoids
#pragma weak CLibClusterdistance
#pragma weak CLibHierarchicalCluster
#pragma weak CLibSomcluster
#pragma weak CLibPca
#pragma weak CLibVersion
#pragma weak CLibSetrandomstate
#pragma weak CLibGetrandomstate
#pragma weak CLibHierarchicalTree
#pragma weak CLibGetdistancematrix
#pragma weak CLibTreefromdistances
#pragma weak CLibKmedoidsfromdistances
#pragma weak CLibSetthreads
#pragma weak CLibGetthreads

namespace lacuna {
// Test-only generator control (numeric/random.h), weak for the same reason.
__attribute__((weak)) void set_random_state(int state_a, int state_b);
}  // namespace lacuna

namespace reliability {

// Puts the library's generator in a fixed state, so randomised exports
// repeat themselves call after call.
inline void fix_random_state(int a = 12345, int b = 67890) {
    if (&lacuna::set_random_state != nullptr) lacuna::set_random_state(a, b);
}

inline bool linked(const void* export_address) { return export_address != nullptr; }

}  // namespace reliability
