"""The library's C structs as ctypes sees them, from the Python module's
own definition (python/kvpay/_layout.py), loaded from its file so that the
package does not load a library with it."""

import importlib.util
import os

_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python", "kvpay",
                     "_layout.py")
_spec = importlib.util.spec_from_file_location("kvpay_layout_structs", _PATH)
_layout = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_layout)

Field = _layout._CField  # struct kvpay_field
ReturnCode = _layout._CReturnCode  # struct kvpay_return_code
