"""Build the input records of a claim from field values.

neutral_records() gives a claim that passes every edit and whose factors
are all 1.00: area index 1.0000, region factor 1.000, no codes, one day, no
treatments, outlier step off (status "30" without 'Y'), blend "4".
with_fields() overrides named fields; values may be str or bytes and must
have the field's width (codes lists are padded with blanks).
"""

import fields as F

NEUTRAL_CLAIM = {
    "claim_date": "20070115", "status_code": "30", "age": "030",
    "group_code": "100", "day_count": "00001", "outlier_indicator": "N",
    "first_day_code": " ", "treatment_count": "000", "charges": "000000000",
    "code_list": "", "second_code_list": "",
}
NEUTRAL_PROVIDER = {
    "region_code": "00", "effective_date": "20061001", "exclusion_indicator": "N",
    "first_day_indicator": "N", "blend_indicator": "4", "facility_rate": "0000000",
    "region_factor": "1000", "facility_ratio": "00000", "cost_ratio": "0000",
    "site_code": "001",
}
NEUTRAL_WAGE = {"effective_date": "20061001", "area_index": "010000"}


def _bytes(value):
    return value.encode("latin-1") if isinstance(value, str) else bytes(value)


def with_fields(record, table, values):
    """A copy of record (bytes) with the named fields replaced."""
    out = bytearray(record)
    for name, value in values.items():
        field = table[name]
        raw = _bytes(value)
        if name in ("code_list", "second_code_list"):
            raw = raw.ljust(field.width)
        F.put(out, field, raw)
    return bytes(out)


def neutral_records(claim=None, provider=None, wage=None, filler=b" "):
    """(claim, provider, wage) bytes: the neutral claim with overrides."""
    return (
        with_fields(filler * F.CLAIM_SIZE, F.CLAIM, {**NEUTRAL_CLAIM, **(claim or {})}),
        with_fields(filler * F.PROVIDER_SIZE, F.PROVIDER,
                    {**NEUTRAL_PROVIDER, **(provider or {})}),
        with_fields(filler * F.WAGE_SIZE, F.WAGE, {**NEUTRAL_WAGE, **(wage or {})}),
    )


def code_list(*codes, width=7):
    """Entries left-aligned in 7 characters each (str)."""
    return "".join(c.ljust(width) for c in codes)


def value(record, table, name):
    """A digit field read as an int (or bytes for text fields)."""
    raw = F.get(record, table[name])
    return int(raw) if table[name].kind == "digits" else raw
