// The safety net at the C boundary: no exception ever reaches the host.
// Scratch memory is non-throwing, so this only catches what should never
// happen; it turns it into the export's failure result.
#pragma once

#include <utility>

namespace lacuna {

template <class Result, class Body>
Result guarded(Result on_failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return on_failure;
    }
}

// For exports without a return value: `on_failure` runs if `body` throws.
template <class Body, class OnFailure>
void guarded_void(Body&& body, OnFailure&& on_failure) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        try {
            std::forward<OnFailure>(on_failure)();
        } catch (...) {
        }
    }
}

}  // namespace lacuna
