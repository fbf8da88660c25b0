"""kvpay: price claims with the KVPAY042 routine of the kvpay shared library.

    import kvpay
    out = kvpay.price({"claim_date": "2024-03-01", "age": 70, "group_code": "424",
                       "day_count": 12, "charges": "20000.00", ...})
    out["return_code"], out["outcome"], out["blended_total_payment"]
    # ('00', 'calculated', Decimal('17357.00'))

price() takes the named fields of the command-line tool and returns the named
outputs; price_many() does the same for many claims at once on all cores,
price_file() prices a file as the tool does; price_frame() prices a pandas
DataFrame and read_priced() reads a priced file into one; kvpay.dask.price()
prices a Dask DataFrame; call() passes raw record bytes.
The field names, offsets and scales come from the library's own description
of the records (FIELDS); values are converted by the tool's own rules, in the
formats library.
"""

import ctypes
import os

try:
    from . import _build
except ImportError:
    raise ImportError("kvpay: this is the module's source; import the copy the build makes "
                      "(PYTHONPATH=build/python) or an installed one") from None
from . import _decode, _frame, _layout, _library, _many, _priced, _read
from ._layout import Field, ReturnCode
from ._library import LibraryError

__version__ = _build.VERSION
__all__ = ["price", "price_many", "price_file", "price_frame", "read_priced", "call", "encode",
           "decode", "outcome", "calc_version", "FIELDS",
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

# The conversion of named values, the pricing of many claims and of files:
# the formats library, as the command-line tool has them.
_formats_lib = _library.load_formats()
_pricer = _many.Pricer(_formats_lib, _INPUTS, _OUTPUTS, RETURN_CODES,
                       sum(RECORD_SIZES[r] for r in ("claim", "provider", "wage_index")))
_typing = _priced.Typing(_OUTPUTS, RETURN_CODES, RECORD_SIZES["result"], RECORD_SIZES["payment"])
_frame_pricer = _frame.FramePricer(_formats_lib, _INPUTS, _typing)


def __getattr__(name):
    # kvpay.dask is imported when first named, so that importing kvpay
    # imports no Dask.
    if name == "dask":
        import importlib

        return importlib.import_module(".dask", __name__)
    raise AttributeError("module %r has no attribute %r" % (__name__, name))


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
    named fields, placed by the command-line tool's rules; raises ValueError
    (naming the field) for a value that does not fit, and for an unknown
    name."""
    records = _pricer.records(fields)
    claim_end = RECORD_SIZES["claim"]
    provider_end = claim_end + RECORD_SIZES["provider"]
    return records[:claim_end], records[claim_end:provider_end], records[provider_end:]


def decode(result, payment):
    """The named outputs of raw result and payment records."""
    return _decode.decode({"result": bytes(result), "payment": bytes(payment)}, _OUTPUTS,
                          RETURN_CODES)


_FORMATS = {None: -1, "csv": 0, "jsonl": 1, "records": 2}


def price_many(claims, jobs=0):
    """Prices an iterable of claims, each as price() takes it, and returns
    the list of what price() returns for each, in order. The formats library
    converts and prices them on jobs threads (0 or None: one per core; at
    most 1024) without the interpreter lock.

    Raises what price() raises for the first claim that cannot be priced,
    its message beginning with the claim's position from 0: "claim 3:
    charges: ..."."""
    return _pricer.many(claims, jobs)


def price_file(path, output, input_format=None, output_format=None, jobs=0):
    """Prices the claims of the file at path into the file output, exactly
    as `kvpay price --quiet PATH -o OUTPUT` does (the same bytes, on all
    cores without the interpreter lock), and returns the tool's exit status:
    0 when every row was priced, 1 when some rows could not be read (their
    output rows carry the error; the tool's messages go to standard error).

    The formats are "csv", "jsonl" or "records"; by default from the names.
    Raises FileNotFoundError for a missing input, ValueError for an unknown
    format, and OSError when the tool could not price the file (its reason on
    standard error)."""
    jobs = _many.threads(jobs)
    formats = []
    for name, value in (("input_format", input_format), ("output_format", output_format)):
        if value not in _FORMATS:
            raise ValueError("%s: %r is not csv, jsonl or records" % (name, value))
        formats.append(_FORMATS[value])
    path, output = os.fsencode(path), os.fsencode(output)
    if not os.path.exists(path):
        raise FileNotFoundError("kvpay: no such file: %s" % os.fsdecode(path))
    status = _formats_lib.kvpay_formats_price_file(path, output, formats[0], formats[1], jobs)
    if status not in (0, 1):
        raise OSError("kvpay: could not price %s into %s (see standard error)"
                      % (os.fsdecode(path), os.fsdecode(output)))
    return status


def price(fields):
    """Prices one claim given as named fields (a dict with the command-line
    tool's column names) and returns what the tool reports for it, as a dict:
    id (when given), return_code, outcome, then the output fields, amounts
    and factors as decimal.Decimal at their field's scale. A calculated claim
    has every output field; a rejected one only calc_version besides its code.
    An id given as a number comes back as its text, as the tool gives it.

    Raises ValueError (TypeError for a value of the wrong type), naming the
    field, for a value that its field cannot hold exactly, and TypeError when
    fields is not a mapping of column names."""
    return _pricer.one(fields)


def price_frame(df, *, keep=None, columns=None, figures="decimal", jobs=None, floats=None):
    """Prices the claims of a pandas DataFrame, one a row, its columns named
    as the command-line tool's (and "id"), and returns a DataFrame of one
    row per claim, in order and with the same index: the tool's output
    columns, or those of keep and columns as `kvpay price --keep --columns`
    chooses them (a list of names or one comma-separated str; keep="all"),
    kept columns holding the frame's own values.

    Values: str, int, decimal.Decimal; dates also as datetime64 or
    datetime.date; codes as a list or one ';'-separated str; NA for blank. A
    float column is refused (TypeError) unless floats says to how many
    decimals to round it: floats=2 for every float column, or
    floats={"charges": 2}. figures: "decimal" (Decimal objects), "scaled"
    (Int64 in the field's smallest unit, scales in df.attrs["kvpay_scales"])
    or "float" (float64, for plotting only). A rejected claim has NA
    figures; a row that cannot be read has its message in "error" and NA
    elsewhere. jobs: threads, None for one per core.

    Raises ImportError when pandas is missing, ValueError for a column that
    is no claim column and a name keep or columns cannot take."""
    return _frame_pricer.price(df, keep, columns, figures, jobs, floats)


def read_priced(path, *, figures="decimal", output_format=None):
    """A priced file, as `kvpay price` writes it (CSV, JSON Lines or
    records; by default from the name), as a pandas DataFrame with the
    dtypes of price_frame() for figures. Kept columns are text."""
    return _read.read_priced(_frame.pandas(), _typing, path, figures, output_format,
                             [name for name, _ in _frame_pricer.row_columns(None, None)])
