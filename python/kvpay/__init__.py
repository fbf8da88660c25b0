"""kvpay: price claims with the KVPAY042 routine of the kvpay shared library.

    import kvpay
    out = kvpay.price({"claim_date": "2024-03-01", "age": 70, "group_code": "424",
                       "day_count": 12, "charges": "20000.00", ...})
    out["return_code"], out["outcome"], out["blended_total_payment"]
    # ('00', 'calculated', Decimal('17357.00'))

price() takes the named fields of the command-line tool and returns the named
outputs; call() passes raw record bytes. The field names, offsets and scales
come from the library's own description of the records (FIELDS).
"""

import ctypes

try:
    from . import _build
except ImportError:
    raise ImportError("kvpay: this is the module's source; import the copy the build makes "
                      "(PYTHONPATH=build/python) or an installed one") from None
from . import _decode, _encode, _layout, _library
from ._layout import Field, ReturnCode
from ._library import LibraryError

__version__ = _build.VERSION
__all__ = ["price", "call", "encode", "decode", "outcome", "calc_version", "FIELDS",
           "RETURN_CODES", "RECORD_SIZES", "LIBRARY_PATH", "Field", "ReturnCode", "LibraryError"]

_lib = _library.load()

LIBRARY_PATH = _lib._name
"""The shared library the module loaded."""

FIELDS = _layout.read_fields(_lib)
"""Every field of the five records, in the library's order."""

RETURN_CODES = _layout.read_return_codes(_lib)
"""The documented return codes, keyed by their two characters."""

RECORD_SIZES = dict(_build.RECORD_SIZES)
"""Bytes of each record: claim, result, payment, provider, wage_index."""

_INPUTS = tuple(f for f in FIELDS if f.direction == "input")
_OUTPUTS = tuple(f for f in FIELDS if f.direction != "input")


def calc_version():
    """The calculation version the library writes into every result, "C07.6"."""
    return _lib.kvpay_calc_version().decode("ascii")


def outcome(code):
    """The short text for a two-character return code, or None if unknown."""
    known = RETURN_CODES.get(code)
    return known.outcome if known else None


def _exact(name, data):
    data = bytes(data)
    if len(data) != RECORD_SIZES[name]:
        raise ValueError("%s record: %d bytes, expected %d" % (name, len(data),
                                                                 RECORD_SIZES[name]))
    return data


def call(claim, provider, wage_index):
    """Calls KVPAY042 on raw records, as a host program does (ReturnCode preset
    to "00"), and returns (result, payment) as bytes.

    The records are bytes-like objects of exactly RECORD_SIZES bytes.
    """
    claim = _exact("claim", claim)
    provider = _exact("provider", provider)
    wage_index = _exact("wage_index", wage_index)
    result = ctypes.create_string_buffer(b"00".ljust(RECORD_SIZES["result"]),
                                         RECORD_SIZES["result"])
    payment = ctypes.create_string_buffer(b" " * RECORD_SIZES["payment"], RECORD_SIZES["payment"])
    if _lib.KVPAY042(claim, result, payment, None, provider, wage_index) != 0:
        raise RuntimeError("KVPAY042 refused the call")
    return result.raw, payment.raw


def encode(fields):
    """The input records (claim, provider, wage_index) as bytes for a dict of
    named fields; raises ValueError (naming the field) for a value that does
    not fit, and for an unknown name."""
    records = _encode.encode(fields, _INPUTS, RECORD_SIZES)
    return records["claim"], records["provider"], records["wage_index"]


def decode(result, payment):
    """The named outputs of raw result and payment records."""
    return _decode.decode({"result": bytes(result), "payment": bytes(payment)}, _OUTPUTS,
                          RETURN_CODES)


def price(fields):
    """Prices one claim given as named fields (a dict with the command-line
    tool's column names) and returns what the tool reports for it, as a dict:
    id (when given), return_code, outcome, then the output fields, amounts
    and factors as decimal.Decimal at their field's scale. A calculated claim
    has every output field; a rejected one only calc_version besides its code.

    Raises ValueError (TypeError for a value of the wrong type), naming the
    field, for a value that its field cannot hold exactly."""
    out = decode(*call(*encode(fields)))
    if "id" in fields:
        out = {"id": fields["id"], **out}
    return out
