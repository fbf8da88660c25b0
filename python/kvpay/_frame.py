"""Claims in a pandas DataFrame priced through the formats library: each
column becomes the tool's text for its values (vectorised where pandas can),
the frame's CSV text is priced on all cores without the interpreter lock,
and the priced CSV comes back column by column with the dtypes of
_priced.Typing.

pandas is imported only when a frame is priced or read, so that the rest of
the module works in an interpreter without it.
"""

import ctypes
import datetime
import decimal
import io

from . import _encode, _many, _priced

_ID = "id"
_CSV, _RECORDS = 0, 2  # kvpay_formats_format
# Room for the digits of any float, so that rounding one is exact.
_FLOAT_CONTEXT = decimal.Context(prec=400, traps=[decimal.InvalidOperation])


def pandas():
    """The pandas module, or ImportError saying that it is needed."""
    try:
        import pandas
    except ImportError:
        raise ImportError("kvpay: price_frame and read_priced need pandas, which this Python "
                          "lacks (Debian: apt-get install python3-pandas, for /usr/bin/python3); "
                          "the rest of kvpay works without it") from None
    return pandas


class RowErrors(dict):
    """Messages of the rows whose values cannot be written as text, by
    position; the first for a row stands."""

    def add(self, position, message):
        self.setdefault(position, message)


def _is_digits(field):
    return field.kind in ("digits", "signed_digits")


def _float_decimals(floats, names):
    """{column: decimals} of the float columns that may be rounded."""
    if floats is None:
        return {}
    if isinstance(floats, dict):
        for name, decimals in floats.items():
            if name not in names:
                raise ValueError("floats: the frame has no column %r" % (name,))
            _check_decimals(decimals)
        return dict(floats)
    _check_decimals(floats)
    return dict.fromkeys(names, floats)


def _check_decimals(decimals):
    if isinstance(decimals, bool) or not isinstance(decimals, int) or decimals < 0:
        raise ValueError("floats: decimals are a whole number from 0, not %r" % (decimals,))


def _rounded(name, column, decimals, errors):
    """Each float as the shortest decimal that reads back as it (what print
    shows), rounded half away from zero to `decimals`."""
    quantum = decimal.Decimal(1).scaleb(-decimals)
    texts = column.to_numpy().astype(str)
    missing = column.isna().to_numpy()
    out = [""] * len(texts)
    for n, (text, absent) in enumerate(zip(texts, missing)):
        if absent:
            continue
        value = _FLOAT_CONTEXT.create_decimal(text)
        if not value.is_finite():
            errors.add(n, "%s: %s is not a number" % (name, text))
            continue
        out[n] = format(value.quantize(quantum, decimal.ROUND_HALF_UP, _FLOAT_CONTEXT), "f")
    return out


def _object_text(field, values, missing, errors):
    """The text of each value of an object column, "" for a missing one; a
    value of a type the field does not take is a row error."""
    name = field.column if field else _ID
    out = [""] * len(values)
    for n, (value, absent) in enumerate(zip(values, missing)):
        if absent:
            continue
        try:
            if field is None:
                out[n] = _encode.identifier(value)
            elif isinstance(value, datetime.datetime) and field.kind == "date":
                out[n] = _date_text(name, value)
            else:
                out[n] = _encode.value_text(field, value)
        except (TypeError, ValueError) as e:
            errors.add(n, str(e) if str(e).startswith(name + ":") else "%s: %s" % (name, e))
    return out


def _date_text(name, moment):
    if moment.time() != datetime.time(0) or moment.tzinfo is not None:
        raise ValueError("%s: %s is a moment, not a date" % (name, moment))
    return moment.strftime("%Y%m%d")


def column_text(pd, field, column, decimals, errors):
    """The tool's text for each value of column (field None for id), as a
    list or array of str with "" for a missing value."""
    name = field.column if field else _ID
    types = pd.api.types
    if isinstance(column.dtype, pd.CategoricalDtype) or types.is_string_dtype(column.dtype):
        column = column.astype(object)
    if column.dtype == object and _many._bulk is not None:
        text = _text_in_c(pd, column)
        if text is not None:
            return text
    missing = column.isna().to_numpy()
    dtype = column.dtype
    if types.is_bool_dtype(dtype):
        raise TypeError("%s: a column of bools holds no claim values" % name)
    if types.is_float_dtype(dtype):
        if decimals is None:
            raise TypeError("%s: a float column (%s) cannot carry values exactly in binary "
                            "floating point; give it as text, integers or Decimals, or say "
                            "how many decimals to round it to: floats={%r: N}"
                            % (name, dtype, name))
        return _rounded(name, column, decimals, errors)
    if types.is_integer_dtype(dtype):
        if field is not None and not _is_digits(field):
            raise TypeError("%s: a column of integers, but %s is text ('01' is not '1'); "
                            "give it as text (read_csv(..., dtype=str))" % (name, name))
        text = column.astype(str).to_numpy(dtype=object)
        text[missing] = ""
        return text
    if types.is_datetime64_any_dtype(dtype):
        if field is None or field.kind != "date":
            raise TypeError("%s: a column of dates, but %s is no date" % (name, name))
        return _object_text(field, column.dt.to_pydatetime(), missing, errors)
    if dtype != object:
        raise TypeError("%s: a column of %s holds no claim values" % (name, dtype))
    values = column.to_numpy()
    if types.infer_dtype(values, skipna=True) in ("string", "empty"):
        text = values.copy()
        text[missing] = ""
        return text
    return _object_text(field, values, missing, errors)


def _text_in_c(pd, column):
    """The text of an object column whose values are all str or missing,
    in one pass in C; None for a column of other values."""
    import numpy as np

    values = np.ascontiguousarray(column.to_numpy(), dtype=object)
    text = np.empty(len(values), dtype=object)
    if not _many._bulk.text_column(values.__array_interface__["data"][0],
                                   text.__array_interface__["data"][0], len(values),
                                   (pd.NA, pd.NaT), ""):
        return None
    return text


def _csv_text(text):
    """The CSV text (bytes) of a frame of str. A column that holds a comma,
    a quote or a line break has those fields quoted; a frame of one column
    has every field quoted, so that no row is an empty line, which a reader
    skips (and one of no columns gets an empty id). Joined in C by the
    _bulk extension where it was built for this interpreter."""
    if len(text.columns) == 0:
        text = text.assign(id="")
    names = [str(c) for c in text.columns]
    columns = [text[c].to_numpy(dtype=object).tolist() for c in text.columns]
    if _many._bulk is not None:
        return _many._bulk.frame_text(names, columns)
    return joined_text(names, columns, len(text))


def joined_text(names, columns, count):
    """_csv_text's joining in Python, of count rows of columns (lists of
    str) under names."""
    if len(columns) == 1:
        columns[0] = ['"%s"' % v.replace('"', '""') for v in columns[0]]
    rows = "\n".join(map(",".join, zip(*columns)))
    # The common case, every field plain, is told from the whole text at once.
    plain = rows.count(",") == count * (len(columns) - 1) and \
        rows.count("\n") == max(count - 1, 0) and '"' not in rows and "\r" not in rows
    if len(columns) > 1 and not plain:
        for n, values in enumerate(columns):
            if any(c in "".join(values) for c in ',"\r\n'):
                columns[n] = list(map(_many.quoted, values))
        rows = "\n".join(map(",".join, zip(*columns)))
    return ("%s\n%s\n" % (",".join(names), rows) if rows else
            ",".join(names) + "\n").encode("utf-8", "surrogatepass")


class FramePricer:
    """DataFrames of claims priced through the formats library lib."""

    def __init__(self, lib, inputs, typing):
        self._lib = lib
        self._inputs = {f.column: f for f in inputs}
        self._typing = typing

    def row_columns(self, keep, columns):
        """[(name, claim column or None)] of the rows for keep and columns,
        as `kvpay price --keep --columns` chooses them; ValueError for a
        name it cannot take."""
        def option(value):
            if value is None:
                return None
            if not isinstance(value, str):
                value = ",".join(value)
            return value.encode("utf-8", "surrogatepass")

        out = ctypes.c_void_p()
        status = self._lib.kvpay_formats_row_columns(option(keep), option(columns),
                                                     ctypes.byref(out))
        try:
            text = ctypes.string_at(out).decode("utf-8", "replace") if out.value else ""
        finally:
            self._lib.kvpay_formats_free(out)
        if status == 1:
            raise ValueError(text)
        if status != 0:
            raise MemoryError("kvpay: out of memory while choosing columns")
        return [tuple(line.split("\t")) if "\t" in line else (line, None)
                for line in text.splitlines()]

    def _claims_text(self, pd, frame, floats, errors):
        """The frame's claims as a frame of the tool's text for each value."""
        text = self._claims_columns(pd, frame, floats, errors)
        return pd.DataFrame(text, columns=list(text), index=pd.RangeIndex(len(frame)))

    def _claims_columns(self, pd, frame, floats, errors):
        """{name: the tool's text for each value} of the frame's claims."""
        names = [str(c) for c in frame.columns]
        unknown = [n for n in names if n != _ID and n not in self._inputs]
        repeated = sorted({n for n in names if names.count(n) > 1})
        if unknown or repeated:
            raise ValueError("; ".join(
                ["no claim column %s (kvpay columns lists them)" % ", ".join(map(repr, unknown))]
                * bool(unknown) + ["column %s given twice" % ", ".join(map(repr, repeated))]
                * bool(repeated)))
        decimals = _float_decimals(floats, names)
        text = {}
        for name, (_, column) in zip(names, frame.items()):
            text[name] = column_text(pd, self._inputs.get(name), column, decimals.get(name),
                                     errors)
        return text

    def _price(self, text, jobs, output_format):
        """The formats library's output for a frame of claims' text."""
        status, data = _many.price_buffer(self._lib, _csv_text(text), jobs, output_format)
        if status not in (0, 1):
            raise ValueError("price_frame: %s" % data.decode("utf-8", "replace"))
        return data

    def _records_in_c(self, text, rows, jobs):
        """(priced records, {row: error}) of columns of text priced from
        each str in place, in C; None where the _bulk extension is not
        built or a str has no UTF-8 (a lone surrogate), which the CSV text
        carries."""
        import numpy as np

        if _many._bulk is None:
            return None
        arrays = [np.ascontiguousarray(values, dtype=object) for values in text.values()]
        priced = np.empty(rows * self._typing.line, dtype=np.uint8)
        found = _many._bulk.price_cells(
            ctypes.cast(self._lib.kvpay_formats_price_cells, ctypes.c_void_p).value,
            ctypes.cast(self._lib.kvpay_formats_free, ctypes.c_void_p).value,
            [str(n) for n in text], [(a.__array_interface__["data"][0], len(a)) for a in arrays],
            rows, jobs, priced)
        if found is None:
            return None
        status, errors = found
        if status == 2:
            raise ValueError("price_frame: %s" % errors)
        return priced, dict(errors)

    def _records(self, pd, text, rows, jobs):
        """(priced records, error of each row or None) of the frame's
        columns of text; the errors None where they are still to be found."""
        import numpy as np

        in_c = self._records_in_c(text, rows, jobs)
        if in_c is None:
            return self._price(pd.DataFrame(text, columns=list(text),
                                            index=pd.RangeIndex(rows)), jobs, _RECORDS), None
        data, unread = in_c
        error = np.full(rows, None, dtype=object)
        for row, message in unread.items():
            error[row] = message
        return data, error

    def _unread(self, pd, text, unread, jobs):
        """The error of each row of text at the positions unread (rows the
        tool could not read), in the tool's words."""
        data = self._price(text.iloc[unread], jobs, _CSV)
        return pd.read_csv(io.BytesIO(data), dtype=str, usecols=["error"], keep_default_na=False,
                           na_filter=False, encoding="utf-8",
                           encoding_errors="surrogateescape")["error"].to_numpy()

    def price(self, frame, keep, columns, figures, jobs, floats):
        pd = pandas()
        import numpy as np

        if not isinstance(frame, pd.DataFrame):
            raise TypeError("price_frame: expected a pandas DataFrame, not %s"
                            % type(frame).__name__)
        _priced.check_figures(figures)
        chosen = self.row_columns(keep, columns)
        jobs = _many.threads(jobs)
        errors = RowErrors()
        text = self._claims_columns(pd, frame, floats, errors)
        # The figures come back as records, whose fixed fields are read as
        # arrays.
        data, error = self._records(pd, text, len(frame), jobs)
        priced = self._typing.read_records(pd, data)
        if len(priced["return_code"]) != len(frame):
            raise RuntimeError("kvpay: priced rows are not one for each claim")
        ids = np.asarray(text[_ID], dtype=object) if _ID in text else [None] * len(frame)
        if error is None:
            # The few rows that the tool could not read, priced again as
            # CSV, say why.
            error = np.full(len(frame), None, dtype=object)
            unread = np.flatnonzero(pd.isna(priced["return_code"]))
            if len(unread):
                text = pd.DataFrame(text, columns=list(text), index=pd.RangeIndex(len(frame)))
                error[unread] = self._unread(pd, text, unread, jobs)
        outputs = dict(id=ids, return_code=priced.pop("return_code"),
                       outcome=priced.pop("outcome"), error=error, **priced)
        for position, message in errors.items():
            # A value the tool never saw: its row holds the error alone.
            for name, values in outputs.items():
                if name == "error":
                    values[position] = message
                elif name != _ID:
                    values[position] = pd.NA if isinstance(values, pd.arrays.IntegerArray) else None
        typed = self._typing.frame(pd, {n: outputs[n] for n, claim in chosen if claim is None},
                                   figures, index=frame.index)
        for place, (name, claim) in enumerate(chosen):
            if claim is not None:
                kept = frame[claim] if claim in frame.columns else pd.Series(
                    None, index=frame.index, dtype=object)
                typed.insert(place, name, kept)
        return typed
