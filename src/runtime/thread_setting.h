// The host's thread setting: how many threads an analysis may use for work
// that splits into independent parts.  Process-wide, 1 until a host asks
// for more; 1 means no thread is ever started.
#pragma once

namespace lacuna {

// count < 1 is taken as 1.
void set_thread_count(int count);
int thread_count();

}  // namespace lacuna
