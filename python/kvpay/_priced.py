"""Priced rows as a pandas DataFrame of the dtypes price_frame() and
read_priced() promise: from priced records, whose fixed fields are read as
arrays, or from columns of the text the tool writes.

Figures (the digit fields of the output) come out by `figures`:

- "decimal": object columns of decimal.Decimal at the field's scale;
- "scaled": nullable Int64 columns of the figure in its field's smallest unit
  (61287 for 612.87), the scale of each in frame.attrs["kvpay_scales"];
- "float": float64 columns, for plotting only.

A figure the row does not carry (a rejected claim, a row error) is NA in
every mode. Every other column is an object column of str, None where the
row has no value. Nothing passes through binary floating point but the
"float" figures.
"""

import decimal
import os

from ._many import _bulk

FIGURES = ("decimal", "scaled", "float")


def check_figures(figures):
    if figures not in FIGURES:
        raise ValueError("figures: %r is not one of %s" % (figures, ", ".join(map(repr, FIGURES))))


class Typing:
    """The dtypes of the columns of priced rows."""

    def __init__(self, outputs, return_codes, result_size, payment_size):
        self._outputs = outputs
        self._outcomes = {code: rc.outcome for code, rc in return_codes.items()}
        self._result_size = result_size
        self._line = result_size + payment_size + 1  # with its LF
        self._scales = {f.column: f.decimals for f in outputs if f.kind != "text"}
        if any(f.kind not in ("text", "digits") for f in outputs):
            raise RuntimeError("kvpay: an output field of a kind this module cannot read")

    @property
    def line(self):
        """The bytes of a priced records line, its LF with them."""
        return self._line

    def read_records(self, pd, data, name="<priced>"):
        """{name: column} of priced records as the formats library writes
        them (ResultRecord, PaymentRecord, LF a row), read as arrays: return
        code, outcome, then each output field, figures as Int64 in their
        smallest unit, text as str; a field left blank is NA, and a row
        that could not be read (no return code) is NA throughout. Raises
        ValueError for a line of another length or a figure of non-digits."""
        import numpy as np

        width = self._line
        rows = np.frombuffer(data, dtype=np.uint8)
        if rows.size % width or (rows.size and (rows[width - 1::width] != 10).any()):
            raise ValueError("kvpay: %s: lines are not the %d bytes of priced records"
                             % (name, width - 1))
        rows = rows.reshape(-1, width)
        columns = {}
        in_c = self._digits_in_c(pd, data, rows, name) if _bulk is not None else {}
        for f in self._outputs:
            start = self._start(f)
            if f.column in in_c:
                columns[f.column] = in_c[f.column]
                continue
            # A copy of the field's bytes alone, so that each pass below
            # reads the rows' bytes of one field, not of whole records.
            cells = np.ascontiguousarray(rows[:, start:start + f.width])
            blank = (cells == 32).all(axis=1)
            if f.kind == "text":
                columns[f.column] = _texts(pd, cells, blank)
                continue
            units = np.zeros(len(rows), dtype=np.int64)
            wrong = np.zeros(len(rows), dtype=bool)
            for place in range(f.width):
                digit = cells[:, place] - np.uint8(48)  # a byte below '0' wraps above 9
                wrong |= digit > 9
                units = units * 10 + digit
            wrong &= ~blank
            if wrong.any():
                raise ValueError("kvpay: %s: %s holds %r, not digits" % (
                    name, f.column, cells[wrong.argmax()].tobytes().decode("latin-1")))
            columns[f.column] = pd.arrays.IntegerArray(np.where(blank, 0, units), blank)
        codes = columns.pop("return_code")
        found, distinct = pd.factorize(codes)
        outcome = np.array([self._outcomes.get(c, "unknown return code") for c in distinct]
                           + [None], dtype=object)
        columns = dict(return_code=codes, outcome=outcome[found], **columns)
        unread = pd.isna(codes)
        for values in columns.values():
            values[unread] = None if values.dtype == object else pd.NA
        return columns

    def _start(self, field):
        """Where an output field begins in a priced line."""
        return field.offset + (self._result_size if field.record == "payment" else 0)

    def _digits_in_c(self, pd, data, rows, name):
        """{name: Int64 array} of every digit field of the records (data, as
        rows of bytes), read in C in one pass on every core; ValueError for
        a field of non-digits."""
        import numpy as np

        digits = [f for f in self._outputs if f.kind != "text"]
        units = np.empty((len(digits), len(rows)), dtype=np.int64)
        blank = np.empty((len(digits), len(rows)), dtype=bool)
        wrong = _bulk.digit_fields(data, self._line, [(self._start(f), f.width) for f in digits],
                                   units, blank, len(os.sched_getaffinity(0)))
        for f, at in zip(digits, wrong):
            if at >= 0:
                start = self._start(f)
                raise ValueError("kvpay: %s: %s holds %r, not digits" % (
                    name, f.column, rows[at, start:start + f.width].tobytes().decode("latin-1")))
        return {f.column: pd.arrays.IntegerArray(units[n], blank[n])
                for n, f in enumerate(digits)}

    def frame(self, pd, columns, figures, index=None):
        """A DataFrame of columns ({name: column}, in order): figures given as
        Int64 in their smallest unit or as text (checked to be at their
        field's scale, else ValueError), typed by `figures`; the others as
        str, None for "" or NA."""
        check_figures(figures)
        typed = {}
        for name, values in columns.items():
            values = pd.Series(values, index=index, dtype=None if _is_int(pd, values) else object)
            if name in self._scales:
                if not _is_int(pd, values):
                    values = _scaled(pd, name, values, self._scales[name])
                typed[name] = _figures(pd, values, self._scales[name], figures)
            else:
                typed[name] = values.where(~(values.isna() | (values == "")), None)
        frame = pd.DataFrame(typed, index=index)
        frame.attrs["kvpay_scales"] = {n: s for n, s in self._scales.items() if n in typed}
        return frame


def _texts(pd, cells, blank):
    """The text of fixed-width cells (a 2-D array of bytes) as an object
    array of str, None where blank; decoded once for each distinct text."""
    import numpy as np

    raw = cells.view("S%d" % cells.shape[1]).ravel()
    found, distinct = pd.factorize(raw.astype(object))
    texts = np.array([t.decode("latin-1") for t in distinct] + [None], dtype=object)
    found[blank] = -1
    return texts[found]


def _is_int(pd, values):
    return pd.api.types.is_integer_dtype(getattr(values, "dtype", None))


def _integers(pd, digits):
    """An Int64 array of text of digits (an object array of str), NA for ""."""
    import numpy as np

    missing = digits == ""
    digits = digits.copy()
    digits[missing] = "0"
    return pd.arrays.IntegerArray(digits.astype(np.int64), missing)


def _scaled(pd, name, text, scale):
    """Int64 of figures written as text, each checked to be a plain
    decimal with exactly `scale` decimals, as the tool writes it."""
    missing = text.isna() | (text == "")
    present = text[~missing]
    pattern = r"-?[0-9]+\.[0-9]{%d}" % scale if scale else r"-?[0-9]+"
    wrong = ~present.str.fullmatch(pattern)
    if wrong.any():
        raise ValueError("%s: %r is not a decimal with %d decimals"
                         % (name, present[wrong].iloc[0], scale))
    digits = text.where(~missing, "").str.replace(".", "", regex=False)
    return pd.Series(_integers(pd, digits.to_numpy(dtype=object)), index=text.index)


def _figures(pd, scaled, scale, figures):
    """A column of figures by `figures`, from their Int64 in the smallest
    unit."""
    import numpy as np

    if figures == "scaled":
        return scaled.astype("Int64", copy=False)
    missing = scaled.isna().to_numpy()
    units = scaled.to_numpy(dtype=np.int64, na_value=0)
    if figures == "float":
        return pd.Series(np.where(missing, np.nan, units / 10.0 ** scale), index=scaled.index)
    return _decimal_series(pd, units, missing, scale, scaled.index)


def _decimal_series(pd, units, missing, scale, index):
    """An object Series of the Decimal of each figure (units / 10**scale),
    None where missing."""
    import numpy as np

    # One Decimal for each distinct figure: they are immutable, and many
    # repeat (factors, constants); pandas finds the distinct ones in C.
    codes, distinct = pd.factorize(units)
    decimals = np.empty(len(distinct) + 1, dtype=object)
    if _bulk is not None:
        # In C, from the integers' own buffer; fromiter puts the objects in
        # an array without asking each whether it is a sequence.
        made = _bulk.decimals(np.ascontiguousarray(distinct, dtype=np.int64),
                              np.zeros(len(distinct), dtype=np.bool_), scale,
                              _CONTEXT.create_decimal)
        try:
            decimals[:-1] = np.fromiter(made, dtype=object, count=len(made))
        except ValueError:  # a numpy before 1.23 makes no object array so
            decimals[:-1] = np.array(made + [None], dtype=object)[:-1]
    else:
        decimals[:-1] = [decimal.Decimal(int(u)).scaleb(-scale, _CONTEXT) for u in distinct]
    decimals[-1] = None
    codes[missing] = -1
    return pd.Series(decimals[codes], index=index)


# Room for every digit of the widest field, so that nothing is rounded.
_CONTEXT = decimal.Context(prec=40, traps=[decimal.InvalidOperation])
