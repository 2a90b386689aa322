// The processor's hint that a thread is spinning on a value another
// thread will change (a no-op where there is none).
#pragma once

namespace lacuna {

inline void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace lacuna
