"""The record layouts and return codes, as the library describes them."""

import collections
import ctypes

Field = collections.namedtuple(
    "Field", "record name column offset width decimals entries kind direction")
Field.__doc__ = """One field of a record.

record     "claim", "result", "payment", "provider" or "wage_index"
name       name within its record, e.g. "day_count"
column     the name used in named fields (the command-line tool's column)
offset     byte offset within the record
width      bytes in all (for code lists, of all entries together)
decimals   implied decimal places of a digit field
entries    number of entries of a code list, else 1
kind       "text", "digits", "signed_digits" or "date" (YYYYMMDD)
direction  "input", "output" or "in_out"
"""

ReturnCode = collections.namedtuple("ReturnCode", "code name outcome calculated")

_KINDS = ("text", "digits", "signed_digits", "date")
_DIRECTIONS = ("input", "output", "in_out")


class _CField(ctypes.Structure):
    _fields_ = [("record", ctypes.c_char_p), ("name", ctypes.c_char_p),
                ("column", ctypes.c_char_p), ("record_id", ctypes.c_int),
                ("offset", ctypes.c_int), ("width", ctypes.c_int), ("decimals", ctypes.c_int),
                ("entries", ctypes.c_int), ("kind", ctypes.c_int), ("direction", ctypes.c_int),
                ("meaning", ctypes.c_char_p)]


class _CReturnCode(ctypes.Structure):
    _fields_ = [("code", ctypes.c_char_p), ("name", ctypes.c_char_p),
                ("outcome", ctypes.c_char_p), ("calculated", ctypes.c_int)]


def read_fields(lib):
    """Every field the library describes, in its order."""
    lib.kvpay_field_at.restype = ctypes.POINTER(_CField)
    fields = []
    for i in range(lib.kvpay_field_count()):
        f = lib.kvpay_field_at(i).contents
        fields.append(Field(f.record.decode("ascii"), f.name.decode("ascii"),
                            f.column.decode("ascii"), f.offset, f.width, f.decimals, f.entries,
                            _KINDS[f.kind], _DIRECTIONS[f.direction]))
    return tuple(fields)


def read_return_codes(lib):
    """Every documented return code, keyed by its two characters."""
    lib.kvpay_return_code_at.restype = ctypes.POINTER(_CReturnCode)
    codes = {}
    for i in range(lib.kvpay_return_code_count()):
        rc = lib.kvpay_return_code_at(i).contents
        code = rc.code.decode("ascii")
        codes[code] = ReturnCode(code, rc.name.decode("ascii"), rc.outcome.decode("ascii"),
                                 bool(rc.calculated))
    return codes
