// CLibSetrandomstate / CLibGetrandomstate: the two integers of the
// generator behind every randomised analysis, so a host can repeat a run.
#include "lacuna.h"

#include "numeric/random.h"

extern "C" LACUNA_API void CLibSetrandomstate(int state1, int state2) {
    lacuna::seed_random_state(state1, state2);
}

extern "C" LACUNA_API void CLibGetrandomstate(int* state1, int* state2) {
    int a = 0;
    int b = 0;
    lacuna::get_random_state(a, b);
    *state1 = a;
    *state2 = b;
}
