"""Named input fields to the text the formats library converts, so that a
claim gives the same records whichever way it is priced: the library places
the text by the command-line tool's own rules (python/README.md lists them).

Here only Python's types become text:

- digit fields take decimal.Decimal (written without an exponent), int or
  str; never float, whose binary value is not the decimal written, nor bool;
- dates take a str or a datetime.date;
- code lists take a list (or tuple) of str, joined by ';', or one str;
- other text fields take a str;
- None is the same as a field left out.

A value of another type is a TypeError whose message starts with the field's
name.
"""

import collections.abc
import datetime
import decimal


def _quoted(value):
    shown = value[:40].encode("ascii", "backslashreplace").decode("ascii")
    return "'%s'%s" % (shown, "..." if len(value) > 40 else "")


def _decimal_text(field, value):
    if isinstance(value, bool) or not isinstance(value, (int, str, decimal.Decimal)):
        raise TypeError("%s: expected a decimal.Decimal, int or str, not %s"
                        % (field.column, type(value).__name__))
    if isinstance(value, decimal.Decimal):
        return format(value, "f")
    return str(value)


def _str(field, value):
    if not isinstance(value, str):
        raise TypeError("%s: expected a str, not %s" % (field.column, type(value).__name__))
    return value


def value_text(field, value):
    """The value as the tool's text for it, as a CSV field would hold it (""
    for None). Code lists are joined by ';', which no code may hold."""
    if value is None:
        return ""
    if field.entries > 1:
        if isinstance(value, str):
            return value
        if not isinstance(value, (list, tuple)):
            raise TypeError("%s: expected a list of codes or a ';'-separated str, not %s"
                            % (field.column, type(value).__name__))
        codes = ["" if c is None else _str(field, c) for c in value]
        for code in codes:
            if ";" in code:
                raise ValueError("%s: code %s holds a ';'" % (field.column, _quoted(code)))
        return ";".join(codes)
    if field.kind in ("digits", "signed_digits"):
        return _decimal_text(field, value)
    if field.kind == "date" and isinstance(value, datetime.date):
        return value.strftime("%Y%m%d")
    return _str(field, value)


def identifier(value):
    """An id as the tool reports it: a str as given, a number as its text."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, (int, decimal.Decimal)) and not isinstance(value, bool):
        return str(value)
    raise TypeError("id: expected a str or int, not %s" % type(value).__name__)


def check_mapping(fields):
    """Raises TypeError unless fields is a mapping of column names to values."""
    if not isinstance(fields, collections.abc.Mapping):
        raise TypeError("expected a mapping of column names to values (a dict), not %s"
                        % type(fields).__name__)


def check_names(fields, columns):
    """Raises ValueError for the first name that is neither an input column
    nor "id"; columns: a set of the input columns and "id"."""
    if not columns.issuperset(fields):
        for key in fields:
            if key not in columns:
                raise ValueError("%s: not an input field" % (key,))
