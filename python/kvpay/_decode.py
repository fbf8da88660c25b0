"""Output record bytes to named values, reported as the command-line tool
reports them."""

import decimal


def field_value(field, record):
    """The value of an output field: a Decimal at the field's scale for digits
    (Decimal('1.05')), else the text. Digits that are not digits come back as
    their text, so that nothing the routine wrote is hidden."""
    raw = record[field.offset:field.offset + field.width].decode("latin-1")
    if field.kind not in ("digits", "signed_digits") or not (raw.isdigit() and raw.isascii()):
        return raw
    whole = len(raw) - field.decimals
    return decimal.Decimal(raw[:whole] + "." + raw[whole:] if field.decimals else raw)


def decode(records, outputs, return_codes):
    """The named outputs of a call: return_code, outcome, then the output
    fields it reported, in the layout's order.

    A calculated call reports every output field; a rejected one only the
    fields it wrote, those no longer blank as the host left them (calc_version).
    records: {record: bytes}; outputs: the output fields of the layout.
    """
    code = records["result"][0:2].decode("latin-1")
    known = return_codes.get(code)
    out = {"return_code": code, "outcome": known.outcome if known else "unknown return code"}
    calculated = known is not None and known.calculated
    for f in outputs:
        if f.column in out:
            continue
        raw = records[f.record][f.offset:f.offset + f.width]
        if calculated or raw.strip(b" "):
            out[f.column] = field_value(f, records[f.record])
    return out
