"""Named input fields to record bytes, by the same rules as the command-line
tool, so that a claim gives the same records whichever way it is priced.

- Digit fields take a decimal: decimal.Decimal, int, or a str such as
  "20000.00", "0.5", ".25" or "-1.0234". Nothing is rounded or cut: decimals
  beyond the field's are accepted only when they are zeros; a value too large
  for the field, or negative where the field has no sign, is refused. A
  negative value of the signed area index carries its sign in its last byte
  ('p' to 'y' for a last digit 0 to 9).
- Dates are YYYYMMDD or YYYY-MM-DD (a real calendar date), or a datetime.date.
- Other text fields take printable ASCII no longer than the field, placed as
  given and padded with blanks.
- Code lists take a list of codes or one str separated by ';'. Each code is
  trimmed and placed left-justified in its entry; empty codes after the last
  one do not count.
- A field left out, None or "" becomes blanks, so the routine's own edits
  decide (an empty day_count gives "56").

Every refusal is a ValueError (TypeError for a value of the wrong type) whose
message starts with the field's name.
"""

import datetime
import decimal

_SIGN_LETTERS = "pqrstuvwxy"  # a negative last digit d is stored as 'p' + d
_BLANKS = " \t"


def _quoted(value):
    shown = value[:40].encode("ascii", "backslashreplace").decode("ascii")
    return "'%s'%s" % (shown, "..." if len(value) > 40 else "")


def _printable(text):
    return all(" " <= c <= "~" for c in text)


def _decimal_text(field, value):
    """The value as decimal text ("" when blank)."""
    if isinstance(value, bool) or not isinstance(value, (int, str, decimal.Decimal)):
        raise TypeError("%s: expected a decimal.Decimal, int or str, not %s"
                        % (field.column, type(value).__name__))
    if isinstance(value, decimal.Decimal):
        return format(value, "f")
    return str(value).strip(_BLANKS)


def _number(field, value):
    text = _decimal_text(field, value)
    if text == "":
        return " " * field.width
    digits = text[1:] if text.startswith("-") else text
    whole, _, fraction = digits.partition(".")
    if not (whole or fraction) or not (whole + fraction).isdigit() or not digits.isascii():
        raise ValueError("%s: %s is not a decimal number" % (field.column, _quoted(text)))
    negative = text.startswith("-")
    if negative and field.kind != "signed_digits":
        raise ValueError("%s: %s is negative; the field is unsigned" % (field.column, _quoted(text)))
    if fraction[field.decimals:].strip("0"):
        raise ValueError("%s: %s has more than %d decimals"
                         % (field.column, _quoted(text), field.decimals))
    whole = whole.lstrip("0")
    whole_digits = field.width - field.decimals
    if len(whole) > whole_digits:
        raise ValueError("%s: %s is too large (at most %d digits before the point)"
                         % (field.column, _quoted(text), whole_digits))
    out = whole.rjust(whole_digits, "0") + fraction[:field.decimals].ljust(field.decimals, "0")
    if negative and out.strip("0"):
        out = out[:-1] + _SIGN_LETTERS[int(out[-1])]
    return out


def _days_in_month(year, month):
    if month == 2:
        leap = (year % 4 == 0 and year % 100 != 0) or year % 400 == 0
        return 29 if leap else 28
    return 30 if month in (4, 6, 9, 11) else 31


def _date(field, value):
    if isinstance(value, datetime.date):
        return value.strftime("%Y%m%d")
    text = _str(field, value)
    ymd = text[:4] + text[5:7] + text[8:] if len(text) == 10 and text[4] + text[7] == "--" else text
    if len(ymd) == 8 and ymd.isdigit() and ymd.isascii():
        year, month, day = int(ymd[:4]), int(ymd[4:6]), int(ymd[6:])
        if 1 <= month <= 12 and 1 <= day <= _days_in_month(year, month):
            return ymd
    raise ValueError("%s: %s is not a date (YYYYMMDD or YYYY-MM-DD)"
                     % (field.column, _quoted(text)))


def _str(field, value):
    if not isinstance(value, str):
        raise TypeError("%s: expected a str, not %s" % (field.column, type(value).__name__))
    return value


def _text_problem(text, width):
    """Why text cannot fill a text field or code entry of width bytes."""
    if not _printable(text):
        return "holds a byte that is not printable ASCII"
    if len(text) > width:
        return "is longer than %d characters" % width
    return None


def _text(field, value):
    problem = _text_problem(_str(field, value), field.width)
    if problem:
        raise ValueError("%s: %s %s" % (field.column, _quoted(value), problem))
    return value.ljust(field.width)


def _codes(field, value):
    width = field.width // field.entries
    if isinstance(value, str):
        value = value.split(";") if value.strip(_BLANKS) else []
    elif not isinstance(value, (list, tuple)):
        raise TypeError("%s: expected a list of codes or a ';'-separated str, not %s"
                        % (field.column, type(value).__name__))
    codes = ["" if c is None else _str(field, c).strip(_BLANKS) for c in value]
    while codes and codes[-1] == "":
        codes.pop()
    if len(codes) > field.entries:
        raise ValueError("%s: %d codes; at most %d" % (field.column, len(codes), field.entries))
    for code in codes:
        problem = "holds a ';'" if ";" in code else _text_problem(code, width)
        if problem:
            raise ValueError("%s: code %s %s" % (field.column, _quoted(code), problem))
    return "".join(c.ljust(width) for c in codes).ljust(field.width)


def field_text(field, value):
    """The text (as many characters as the field is wide) that value fills
    field with."""
    if value is None:
        return " " * field.width
    if field.entries > 1:
        return _codes(field, value)
    if field.kind in ("digits", "signed_digits"):
        return _number(field, value)
    if value == "":
        return " " * field.width
    if field.kind == "date":
        return _date(field, value)
    return _text(field, value)


def encode(fields, inputs, sizes):
    """The input records, {record: bytes}, for the named fields.

    inputs: the input fields of the layout; sizes: {record: size}. Bytes that
    no field covers are blanks. A name that is neither an input field nor
    "id" is refused.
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
