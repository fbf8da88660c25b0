"""Finding and loading the shared library, and checking that it is ours."""

import ctypes
import os
import sys

from . import _build


class LibraryError(ImportError):
    """The shared library is missing, unloadable, or of another version."""


def _file_names():
    """Names of the shared library, most specific first."""
    major = _build.VERSION.split(".")[0]
    if sys.platform == "darwin":
        return ["libkvpay.%s.dylib" % major, "libkvpay.dylib"]
    if sys.platform == "win32":
        return ["kvpay.dll"]
    return ["libkvpay.so.%s" % major, "libkvpay.so"]


def _candidates():
    """Where to look, in order: KVPAY_LIBRARY, next to the package, the
    installed location, then the system loader's own search."""
    explicit = os.environ.get("KVPAY_LIBRARY")
    if explicit:
        # An explicit choice is the only one: falling back would hide a typo.
        return [explicit]
    here = os.path.dirname(os.path.abspath(__file__))
    places = [here]
    if _build.LIBRARY_DIR is not None:
        places.append(os.path.normpath(os.path.join(here, _build.LIBRARY_DIR)))
    found = [os.path.join(p, n) for p in places for n in _file_names()]
    return [f for f in found if os.path.exists(f)] + [_file_names()[0]]


def _declare(lib):
    """Declares the signatures of the functions the module calls."""
    c = ctypes
    lib.KVPAY042.restype = c.c_int
    lib.KVPAY042.argtypes = [c.c_char_p, c.c_void_p, c.c_void_p, c.c_void_p, c.c_char_p,
                             c.c_char_p]
    for name in ("kvpay_version", "kvpay_calc_version"):
        getattr(lib, name).restype = c.c_char_p
        getattr(lib, name).argtypes = []
    for name in ("kvpay_field_count", "kvpay_return_code_count"):
        getattr(lib, name).restype = c.c_size_t
        getattr(lib, name).argtypes = []
    lib.kvpay_field_at.argtypes = [c.c_size_t]
    lib.kvpay_return_code_at.argtypes = [c.c_size_t]
    lib.kvpay_return_code_find.argtypes = [c.c_char_p]
    return lib


def check_version(found, expected):
    """Raises LibraryError unless the library's version is the module's."""
    if found != expected:
        raise LibraryError("kvpay: the shared library is version %s but this module is %s"
                           % (found, expected))


def load():
    """Loads the first library that can be loaded, or raises LibraryError."""
    errors = []
    for path in _candidates():
        try:
            lib = ctypes.CDLL(path)
        except OSError as e:
            errors.append(str(e))
            continue
        try:
            _declare(lib)
        except AttributeError as e:
            raise LibraryError("kvpay: %s is not the kvpay library (%s)" % (path, e)) from None
        check_version(lib.kvpay_version().decode("ascii"), _build.VERSION)
        return lib
    if os.environ.get("KVPAY_LIBRARY"):
        raise LibraryError("kvpay: cannot load KVPAY_LIBRARY: " + "; ".join(errors))
    raise LibraryError("kvpay: cannot find the shared library (set KVPAY_LIBRARY to its path): "
                       + "; ".join(errors))


def _declare_formats(lib):
    c = ctypes
    lib.kvpay_formats_version.restype = c.c_char_p
    lib.kvpay_formats_version.argtypes = []
    lib.kvpay_formats_price_buffer.restype = c.c_int
    lib.kvpay_formats_price_buffer.argtypes = [
        c.c_char_p, c.c_size_t, c.c_int, c.c_int, c.c_size_t, c.POINTER(c.c_void_p),
        c.POINTER(c.c_size_t)]
    lib.kvpay_formats_free.restype = None
    lib.kvpay_formats_free.argtypes = [c.c_void_p]
    lib.kvpay_formats_row_columns.restype = c.c_int
    lib.kvpay_formats_row_columns.argtypes = [c.c_char_p, c.c_char_p, c.POINTER(c.c_void_p)]
    lib.kvpay_formats_price_file.restype = c.c_int
    lib.kvpay_formats_price_file.argtypes = [c.c_char_p, c.c_char_p, c.c_int, c.c_int,
                                             c.c_size_t]
    return lib


def load_formats():
    """Loads the formats library from the package's own folder (it is the
    module's, not the system's), or raises LibraryError."""
    here = os.path.dirname(os.path.abspath(__file__))
    name = "kvpay_formats.dll" if sys.platform == "win32" else (
        "libkvpay_formats.dylib" if sys.platform == "darwin" else "libkvpay_formats.so")
    path = os.path.join(here, name)
    try:
        lib = _declare_formats(ctypes.CDLL(path))
    except (OSError, AttributeError) as e:
        raise LibraryError("kvpay: cannot load the formats library %s (%s); it is built "
                           "with the tool (KVPAY_BUILD_TOOLS)" % (path, e)) from None
    check_version(lib.kvpay_formats_version().decode("ascii"), _build.VERSION)
    return lib
