"""One call into the library: the lock, the thread setting, the seed."""
import contextlib
import os

from . import _library

_M1 = 2147483563
_M2 = 2147483399
_MASK64 = (1 << 64) - 1


def available_cores():
    """Cores this process may run on (the default of every `n_threads`)."""
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return max(1, os.cpu_count() or 1)


def _splitmix64(value):
    value = (value + 0x9E3779B97F4A7C15) & _MASK64
    value = ((value ^ (value >> 30)) * 0xBF58476D1CE4E5B9) & _MASK64
    value = ((value ^ (value >> 27)) * 0x94D049BB133111EB) & _MASK64
    return value ^ (value >> 31)


def seed_to_state(seed):
    """The generator's two integers for an integer seed.

    The seed is mixed (splitmix64) so that nearby seeds start unrelated
    streams; each half is then brought into its component's range
    1 .. m - 1.
    """
    mixed = _splitmix64(seed & _MASK64)
    return 1 + (mixed >> 32) % (_M1 - 1), 1 + (mixed & 0xFFFFFFFF) % (_M2 - 1)


def _check_seed(random_state):
    if random_state is None:
        return None
    if isinstance(random_state, bool) or not hasattr(random_state, "__index__"):
        raise ValueError(f"random_state must be an int or None, not {random_state!r}")
    return seed_to_state(random_state.__index__())


def _check_threads(n_threads):
    if n_threads is None:
        return available_cores()
    if isinstance(n_threads, bool) or not hasattr(n_threads, "__index__") or n_threads.__index__() < 1:
        raise ValueError(f"n_threads must be a positive int or None, not {n_threads!r}")
    return min(n_threads.__index__(), 2**31 - 1)


@contextlib.contextmanager
def session(random_state=None, n_threads=None):
    """Hold the library for one analysis.

    Sets the thread count when the library offers the setting, and the
    random state when `random_state` is an int (None continues the
    process's stream, which the library seeds from the clock).
    """
    state = _check_seed(random_state)
    threads = _check_threads(n_threads)
    with _library.lock():
        if _library.has("CLibSetthreads"):
            _library.export("CLibSetthreads")(threads)
        if state is not None:
            _library.export("CLibSetrandomstate")(*state)
        yield


def set_random_state(state1, state2):
    """Set the library's generator to the two integers given.

    Values in 1 .. 2147483562 and 1 .. 2147483398 are used unchanged; the
    library brings other values into range, and a 0 makes it seed from the
    clock at the next draw.
    """
    with _library.lock():
        _library.export("CLibSetrandomstate")(int(state1), int(state2))


def get_random_state():
    """The library's generator state as two integers."""
    import ctypes
    first, second = ctypes.c_int(), ctypes.c_int()
    with _library.lock():
        _library.export("CLibGetrandomstate")(ctypes.byref(first), ctypes.byref(second))
    return first.value, second.value
