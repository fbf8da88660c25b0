"""Priced rows as a pandas DataFrame: text columns, as the tool writes them,
become columns of the dtypes price_frame() and read_priced() promise.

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
import io

FIGURES = ("decimal", "scaled", "float")


def check_figures(figures):
    if figures not in FIGURES:
        raise ValueError("figures: %r is not one of %s" % (figures, ", ".join(map(repr, FIGURES))))


class Typing:
    """The dtypes of the columns of priced rows."""

    def __init__(self, outputs):
        self._scales = {f.column: f.decimals for f in outputs
                        if f.kind in ("digits", "signed_digits")}

    def read_csv(self, pd, data, names):
        """{name: column} of the CSV text data (bytes) that the formats library
        wrote, for the columns names: figures as Int64 in their smallest
        unit, the others as str ("" where empty)."""
        figures = [n for n in names if n in self._scales]
        text = [n for n in names if n not in self._scales]

        def read(data, columns):
            if not columns:
                return {}
            read = pd.read_csv(io.BytesIO(data), usecols=columns, dtype=str,
                               keep_default_na=False, na_filter=False, encoding="utf-8",
                               encoding_errors="surrogateescape")
            return {n: read[n].to_numpy() for n in columns}

        columns = read(data, text)
        # Each figure is written with exactly its field's decimals, and no
        # figure column holds anything but digits, a sign and the point:
        # without the points they are the figures in their smallest unit.
        for name, digits in read(data.replace(b".", b""), figures).items():
            columns[name] = _integers(pd, digits)
        return {n: columns[n] for n in names}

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
        return scaled.astype("Int64")
    missing = scaled.isna().to_numpy()
    units = scaled.to_numpy(dtype=np.int64, na_value=0)
    if figures == "float":
        return pd.Series(np.where(missing, np.nan, units / 10.0 ** scale), index=scaled.index)
    # One Decimal for each distinct figure: they are immutable, and many
    # repeat (factors, constants).
    codes, distinct = pd.factorize(units)
    decimals = np.empty(len(distinct) + 1, dtype=object)
    decimals[:-1] = [decimal.Decimal(int(u)).scaleb(-scale, _CONTEXT) for u in distinct]
    decimals[-1] = None
    codes[missing] = -1
    return pd.Series(decimals[codes], index=scaled.index)


# Room for every digit of the widest field, so that nothing is rounded.
_CONTEXT = decimal.Context(prec=40, traps=[decimal.InvalidOperation])
