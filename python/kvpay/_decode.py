"""Output record bytes to named values."""

import decimal


def field_value(field, record):
    """The value of a result or payment field: a str for text, else a Decimal
    at the field's scale (e.g. Decimal('1.05'))."""
    raw = record[field.offset:field.offset + field.width].decode("latin-1")
    if field.kind == "text":
        return raw
    if not raw.isdigit() or not raw.isascii():
        raise ValueError("%s: the library wrote %r, not digits" % (field.column, raw))
    whole = len(raw) - field.decimals
    return decimal.Decimal(raw[:whole] + "." + raw[whole:] if field.decimals else raw)


def decode(records, outputs, return_codes):
    """The named outputs of a call: return_code, outcome, then every output
    field. Fields the call did not write (all but calc_version on a rejected
    call) are None.

    records: {record: bytes}; outputs: the output fields of the layout.
    """
    code = records["result"][0:2].decode("latin-1")
    known = return_codes.get(code)
    out = {"return_code": code,
           "outcome": known.outcome if known else "unknown return code %r" % code}
    calculated = known is not None and known.calculated
    for f in outputs:
        if f.column in out:
            continue
        written = calculated or f.name == "calc_version"
        out[f.column] = field_value(f, records[f.record]) if written else None
    return out
