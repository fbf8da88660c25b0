"""Named input fields to record bytes, by the rules of the command-line tool.

Amounts and factors are decimals (decimal.Decimal, int, or a str such as
"20000.00", "0.5", "-1.0234"); a value is never rounded or cut: more decimals
than the field holds, too many digits, or a sign where the field has none is a
ValueError naming the field. Dates are YYYYMMDD or YYYY-MM-DD (or a
datetime.date). Codes are a list of texts or one text separated by ';', each
placed left-justified in its entry. A field left out, None or "" becomes
blanks, so the routine's own edits decide.
"""

import datetime
import decimal
import re

_NUMBER = re.compile(r"[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)\Z")
_DATE = re.compile(r"[0-9]{8}\Z")
_ISO_DATE = re.compile(r"([0-9]{4})-([0-9]{2})-([0-9]{2})\Z")
_SIGN_LETTERS = "pqrstuvwxy"  # a negative last digit d is stored as 'p' + d


def _blank(value):
    return value is None or (isinstance(value, str) and value.strip() == "")


def _fail(field, message):
    raise ValueError("%s: %s" % (field.column, message))


def _as_decimal(field, value):
    """The exact value and the number of decimals it was written with."""
    if isinstance(value, bool) or not isinstance(value, (int, str, decimal.Decimal)):
        raise TypeError("%s: expected a decimal, int or str, got %s"
                        % (field.column, type(value).__name__))
    if isinstance(value, str):
        text = value.strip()
        if not _NUMBER.match(text):
            _fail(field, "%r is not a decimal number" % value)
        value = decimal.Decimal(text)
    elif isinstance(value, int):
        value = decimal.Decimal(value)
    if not value.is_finite():
        _fail(field, "%s is not a finite number" % value)
    return value


def _number(field, value):
    d = _as_decimal(field, value)
    sign, digits, exponent = d.as_tuple()
    if -exponent > field.decimals:
        _fail(field, "%s has more than %d decimals" % (d, field.decimals))
    if sign and field.kind == "digits":
        _fail(field, "%s is negative but the field has no sign" % d)
    shift = exponent + field.decimals  # >= 0: the value is whole at the field's scale
    if any(digits) and len(digits) + shift > field.width:
        _fail(field, "%s is too large for %d digits with %d decimals"
              % (d, field.width, field.decimals))
    units = int("".join(map(str, digits))) * 10 ** shift
    text = "%0*d" % (field.width, units)
    if sign and units:
        text = text[:-1] + _SIGN_LETTERS[int(text[-1])]
    return text


def _text(field, value, width):
    if not isinstance(value, str):
        raise TypeError("%s: expected a str, got %s" % (field.column, type(value).__name__))
    if not value.isascii():
        _fail(field, "%r is not ASCII text" % value)
    if len(value) > width:
        _fail(field, "%r is longer than %d characters" % (value, width))
    return value.ljust(width)


def _date(field, value):
    if isinstance(value, datetime.date):
        return value.strftime("%Y%m%d")
    if not isinstance(value, str):
        raise TypeError("%s: expected a str or datetime.date, got %s"
                        % (field.column, type(value).__name__))
    text = value.strip()
    if _DATE.match(text):
        return text
    m = _ISO_DATE.match(text)
    if m:
        return "".join(m.groups())
    _fail(field, "%r is not a date (YYYYMMDD or YYYY-MM-DD)" % value)


def _codes(field, value):
    width = field.width // field.entries
    if isinstance(value, str):
        value = value.split(";")
    if not isinstance(value, (list, tuple)):
        raise TypeError("%s: expected a list of codes or a ';'-separated str, got %s"
                        % (field.column, type(value).__name__))
    if len(value) > field.entries:
        _fail(field, "%d codes, at most %d fit" % (len(value), field.entries))
    entries = [_text(field, "" if c is None else str(c).strip(), width) for c in value]
    return "".join(entries).ljust(field.width)


def field_text(field, value):
    """The bytes (as str) that value fills field with."""
    if field.entries > 1:
        return " " * field.width if _blank(value) else _codes(field, value)
    if _blank(value):
        return " " * field.width
    if field.kind != "text":
        return _number(field, value)
    if field.name.endswith("date"):
        return _date(field, value)
    return _text(field, value, field.width)


def encode(fields, inputs, sizes):
    """The input records ({record: bytes}) for the named fields.

    inputs: the input fields of the layout; sizes: {record: size}. Bytes that
    no field covers are blanks.
    """
    by_column = {f.column: f for f in inputs}
    for key in fields:
        if key != "id" and key not in by_column:
            raise ValueError("%s: not an input field" % key)
    records = {r: bytearray(b" " * sizes[r]) for r in {f.record for f in inputs}}
    for f in inputs:
        text = field_text(f, fields.get(f.column))
        records[f.record][f.offset:f.offset + f.width] = text.encode("ascii")
    return {r: bytes(b) for r, b in records.items()}
