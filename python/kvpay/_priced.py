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

FIGURES = ("decimal", "scaled", "float")


def check_figures(figures):
    if figures not in FIGURES:
        raise ValueError("figures: %r is not one of %s" % (figures, ", ".join(map(repr, FIGURES))))


class Typing:
    """The dtypes of the columns of priced rows."""

    def __init__(self, outputs):
        self._scales = {f.column: f.decimals for f in outputs
                        if f.kind in ("digits", "signed_digits")}
        # Room for every digit of the widest field, so nothing is ever rounded.
        context = decimal.Context(prec=max(f.width for f in outputs) + 1,
                                  traps=[decimal.InvalidOperation])
        self._decimal = context.create_decimal

    def frame(self, pd, columns, figures, index=None, check=True):
        """A DataFrame of columns ({name: sequence of str, "" or None for no
        value}, in order), figures typed by `figures`. check: make sure each
        figure is written at its field's scale (else ValueError), for text
        the tool did not just write."""
        check_figures(figures)
        typed = {}
        for name, values in columns.items():
            values = pd.Series(values, dtype=object, index=index)
            missing = values.isna() | (values == "")
            if name in self._scales:
                typed[name] = self._figures(pd, name, values, missing, figures, check)
            else:
                typed[name] = values.where(~missing, None)
        frame = pd.DataFrame(typed, index=index)
        frame.attrs["kvpay_scales"] = {n: s for n, s in self._scales.items() if n in typed}
        return frame

    def _figures(self, pd, name, values, missing, figures, check):
        import numpy as np

        present = values[~missing]
        scale = self._scales[name]
        if check:
            _check_scale(name, present, scale)
        if figures == "decimal":
            out = pd.Series(None, index=values.index, dtype=object)
            out[~missing] = list(map(self._decimal, present))
            return out
        if figures == "float":
            out = np.full(len(values), np.nan)
            out[~missing.to_numpy()] = present.to_numpy(dtype=str).astype(np.float64)
            return pd.Series(out, index=values.index)
        digits = np.zeros(len(values), dtype=np.int64)
        if len(present):
            text = present.str.replace(".", "", regex=False) if scale else present
            digits[~missing.to_numpy()] = text.to_numpy(dtype=str).astype(np.int64)
        return pd.Series(pd.arrays.IntegerArray(digits, missing.to_numpy()), index=values.index)


def _check_scale(name, present, scale):
    """Raises ValueError unless every figure is a plain decimal with exactly
    `scale` decimals, as the tool writes it."""
    if scale:
        points = present.str.find(".")
        lengths = present.str.len()
        wrong = (points != lengths - scale - 1)
    else:
        wrong = present.str.contains(".", regex=False)
    wrong = wrong | ~present.str.fullmatch(r"-?[0-9]+(\.[0-9]+)?")
    if wrong.any():
        raise ValueError("%s: %r is not a decimal with %d decimals"
                         % (name, present[wrong].iloc[0], scale))
