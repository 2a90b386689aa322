// CLibVersion: the version of the library a host has loaded.
#include "lacuna.h"

extern "C" LACUNA_API int CLibVersion(void) { return LACUNA_VERSION; }
