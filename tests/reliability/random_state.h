// The library's generator in a fixed state, so that randomised exports
// repeat themselves call after call.
#pragma once

#include "numeric/random.h"

namespace reliability {

inline void fix_random_state(int a = 12345, int b = 67890) {
    lacuna::set_random_state(a, b);
}

}  // namespace reliability
