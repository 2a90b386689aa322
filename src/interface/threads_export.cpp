// CLibSetthreads / CLibGetthreads: the process-wide thread setting.
#include "lacuna.h"

#include "runtime/thread_setting.h"

extern "C" LACUNA_API void CLibSetthreads(int count) {
    lacuna::set_thread_count(count);
}

extern "C" LACUNA_API int CLibGetthreads(void) { return lacuna::thread_count(); }
