"""Loading liblacuna and declaring the C signatures of its exports.

The library keeps process-wide state (the random generator, the thread
setting, scratch used during one adjustment or one sort), so every call
goes through :func:`call`, which holds one lock for the whole call.
ctypes.CDLL releases the GIL while a foreign function runs, so other Python
threads (the command line's timer, for one) keep running meanwhile.
"""
import ctypes
import os
import threading

LIBRARY_FILE = "liblacuna.so.1"
_HERE = os.path.dirname(os.path.abspath(__file__))

_int = ctypes.c_int
_double = ctypes.c_double
_char = ctypes.c_char
_ptr = ctypes.c_void_p  # row-pointer arrays and plain buffers travel as addresses


class AdjustOptions(ctypes.Structure):
    """The library's data adjustment record: four consecutive ints."""

    _fields_ = [("log_transform", _int), ("center_mean", _int),
                ("center_median", _int), ("normalize", _int)]


_adjust = ctypes.POINTER(AdjustOptions)

# (restype, argtypes) of each export the package uses.
_SIGNATURES = {
    "CLibDistancematrix": (_int, [_int, _int, _ptr, _ptr, _ptr, _char, _int,
                                  _adjust, _adjust]),
    "CLibCalculate_weights": (_int, [_int, _int, _ptr, _ptr, _ptr, _int, _char,
                                     _double, _double, _adjust, _adjust]),
    "CLibGetclustercentroids": (_int, [_int, _int, _int, _ptr, _ptr, _ptr, _ptr,
                                       _ptr, _int, _char, _adjust, _adjust]),
    "CLibKcluster": (None, [_int, _int, _int, _ptr, _ptr, _ptr, _int, _int,
                            _char, _char, _ptr, _adjust, _adjust, _ptr, _ptr]),
    "CLibKmedoids": (_int, [_int, _int, _int, _ptr, _ptr, _ptr, _int, _int,
                            _char, _ptr, _ptr, _adjust, _adjust, _ptr, _ptr]),
    "CLibGetclustermedoids": (None, [_int, _int, _ptr, _ptr, _ptr, _ptr]),
    "CLibClusterdistance": (_double, [_int, _int, _ptr, _ptr, _ptr, _int, _int,
                                      _ptr, _ptr, _char, _char, _int, _adjust,
                                      _adjust]),
    "CLibHierarchicalCluster": (_int, [_int, _int, _ptr, _ptr, _ptr, _char,
                                       _char, _int, _adjust, _adjust, _int,
                                       _double, _double, _ptr, _ptr]),
    "CLibSomcluster": (None, [_int, _int, _ptr, _ptr, _ptr, _int, _int, _int,
                              _double, _int, _char, _ptr, _ptr, _adjust,
                              _adjust]),
    "CLibPca": (_int, [_int, _int, _ptr, _ptr, _ptr]),
    # Host API 1.1
    "CLibVersion": (_int, []),
    "CLibSetrandomstate": (None, [_int, _int]),
    "CLibGetrandomstate": (None, [ctypes.POINTER(_int), ctypes.POINTER(_int)]),
    "CLibHierarchicalTree": (_int, [_int, _int, _ptr, _ptr, _ptr, _char, _char,
                                    _int, _adjust, _adjust, _ptr, _ptr]),
    "CLibGetdistancematrix": (_int, [_int, _int, _ptr, _ptr, _ptr, _char, _int,
                                     _adjust, _adjust, _ptr]),
    "CLibTreefromdistances": (_int, [_int, _ptr, _char, _ptr, _ptr]),
    "CLibKmedoidsfromdistances": (None, [_int, _int, _ptr, _int, _ptr, _ptr,
                                         _ptr, _ptr]),
    "CLibSetthreads": (None, [_int]),
    "CLibGetthreads": (_int, []),
    # Host API 1.2
    "CLibSilhouette": (_int, [_int, _int, _ptr, _ptr, _ptr, _char, _int, _int, _ptr,
                              _ptr, _ptr]),
    "CLibSilhouettefromdistances": (_int, [_int, _ptr, _int, _ptr, _ptr, _ptr]),
    "CLibPam": (_int, [_int, _int, _int, _ptr, _ptr, _ptr, _int, _char, _char, _int,
                       _adjust, _adjust, _ptr, _ptr, _ptr, _ptr]),
    "CLibPamfromdistances": (_int, [_int, _int, _ptr, _char, _int, _ptr, _ptr, _ptr,
                                    _ptr]),
    "CLibKclusterstart": (None, [_int, _int, _int, _ptr, _ptr, _ptr, _int, _int, _char,
                                 _char, _char, _int, _ptr, _ptr, _ptr, _adjust, _adjust,
                                 _ptr, _ptr]),
    "CLibNearestcentroids": (_int, [_int, _int, _ptr, _ptr, _ptr, _int, _char, _int, _ptr,
                                    _ptr, _ptr, _ptr]),
    "CLibCentroiddistances": (_int, [_int, _int, _ptr, _ptr, _ptr, _int, _char, _int,
                                     _ptr, _ptr, _ptr]),
    "CLibNearestcentroidsums": (_int, [_int, _int, _ptr, _ptr, _ptr, _int, _char, _int,
                                       _ptr, _ptr, _ptr, _ptr, _ptr, _ptr, _ptr, _ptr]),
    "CLibIterativePca": (_int, [_int, _int, _ptr, _ptr, _int, _char, _int, _double, _int,
                                _ptr, _ptr, _ptr, _ptr, _ptr, _ptr, ctypes.POINTER(_int)]),
    "CLibLinkagetree": (_int, [_int, _int, _ptr, _ptr, _ptr, _char, _char, _int,
                               _adjust, _adjust, _ptr, _ptr]),
    "CLibLinkagetreefromdistances": (_int, [_int, _ptr, _char, _ptr, _ptr]),
    "CLibLinkagetreefromcondensed": (_int, [_int, _ptr, _char, _ptr, _ptr]),
    "CLibOptimalleaforder": (_int, [_int, _ptr, _ptr]),
    "CLibGetcondenseddistances": (_int, [_int, _int, _ptr, _ptr, _ptr, _char, _int,
                                         _adjust, _adjust, _ptr]),
}

# The exports newer than 1.1, with the version that brought them.
_SINCE = {"CLibIterativePca": "1.2"}


def _candidates():
    """Where the library is looked for, in order, as (description, path)."""
    places = []
    override = os.environ.get("LACUNA_LIBRARY")
    if override:
        places.append(("LACUNA_LIBRARY", override))
    places.append(("next to the package", os.path.join(_HERE, LIBRARY_FILE)))
    places.append(("the system loader", LIBRARY_FILE))
    return places


def _load():
    tried = []
    for description, path in _candidates():
        if description != "the system loader" and not os.path.exists(path):
            tried.append(f"{description} ({path}): no such file")
            if description == "LACUNA_LIBRARY":
                # An explicit choice that is wrong is an error, not a hint
                # to look elsewhere.
                break
            continue
        try:
            return ctypes.CDLL(path), path
        except OSError as exc:
            tried.append(f"{description} ({path}): {exc}")
            if description == "LACUNA_LIBRARY":
                break
    raise ImportError(
        "lacuna cannot load " + LIBRARY_FILE + "; looked at "
        + "; ".join(tried)
        + ". Build it with CMake (it stages a copy next to the package), "
        "install it where the loader finds it, or set LACUNA_LIBRARY to its path.")


_lib, LIBRARY_PATH = _load()
_exports = {}
for _name, (_restype, _argtypes) in _SIGNATURES.items():
    try:
        _function = getattr(_lib, _name)
    except AttributeError:
        continue  # a 1.0 library: the 1.1 exports are reported when used
    _function.restype = _restype
    _function.argtypes = _argtypes
    _exports[_name] = _function

_lock = threading.RLock()


def has(name):
    """Whether the loaded library provides the export `name`."""
    return name in _exports


def export(name):
    """The ctypes function `name`; RuntimeError when the library lacks it."""
    try:
        return _exports[name]
    except KeyError:
        raise RuntimeError(
            f"{LIBRARY_PATH} has no {name}: it is older than lacuna {_SINCE.get(name, '1.1')}; "
            "rebuild or update the library") from None


def lock():
    """The lock that serialises every call into the library."""
    return _lock


def version():
    """The loaded library's version as (major, minor, patch)."""
    if not has("CLibVersion"):
        return (1, 0, 0)
    number = _exports["CLibVersion"]()
    return (number // 10000, number // 100 % 100, number % 100)
