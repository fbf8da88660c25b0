"""Claim files the way the kvpay tool documents them, done independently of
the tool: CSV rows turned into the three input records, JSON Lines written
from the same rows, and the rows the tool writes for priced claims.

The byte layout comes from the oracle's own transcription (tests/oracle/
fields.py), not from the library, so that the example tests also check the
layout the tool derives its columns from.
"""

import csv
import ctypes
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "oracle"))

import fields as F  # noqa: E402
from c_structs import ReturnCode  # noqa: E402
import reference as R  # noqa: E402

# Tool column -> (record table, field name). The column names are the
# tool's interface; the records' own names are the layout's.
INPUT_COLUMNS = {
    "claim_date": ("claim", "claim_date"),
    "status_code": ("claim", "status_code"),
    "age": ("claim", "age"),
    "group_code": ("claim", "group_code"),
    "day_count": ("claim", "day_count"),
    "outlier_indicator": ("claim", "outlier_indicator"),
    "first_day_code": ("claim", "first_day_code"),
    "treatment_count": ("claim", "treatment_count"),
    "charges": ("claim", "charges"),
    "codes": ("claim", "code_list"),
    "second_codes": ("claim", "second_code_list"),
    "provider_effective_date": ("provider", "effective_date"),
    "region_code": ("provider", "region_code"),
    "exclusion_indicator": ("provider", "exclusion_indicator"),
    "first_day_indicator": ("provider", "first_day_indicator"),
    "blend_indicator": ("provider", "blend_indicator"),
    "facility_rate": ("provider", "facility_rate"),
    "region_factor": ("provider", "region_factor"),
    "facility_ratio": ("provider", "facility_ratio"),
    "cost_ratio": ("provider", "cost_ratio"),
    "site_code": ("provider", "site_code"),
    "wage_index_effective_date": ("wage_index", "effective_date"),
    "area_index": ("wage_index", "area_index"),
}
CODE_LISTS = ("codes", "second_codes")
DATES = ("claim_date", "provider_effective_date", "wage_index_effective_date")

# Output columns: every ResultRecord field after ReturnCode, then every
# PaymentRecord field, in offset order.
OUTPUT_FIELDS = [("result", f) for f in sorted(F.RESULT.values(), key=lambda f: f.offset)
                 if f.name != "return_code"]
OUTPUT_FIELDS += [("payment", f) for f in sorted(F.PAYMENT.values(), key=lambda f: f.offset)]
OUTPUT_HEADER = ["id", "return_code", "outcome", "error"] + [f.name for _, f in OUTPUT_FIELDS]

_DECIMAL = re.compile(r"^(-?)(\d*)(?:\.(\d*))?$")


def _field(column):
    record, name = INPUT_COLUMNS[column]
    return record, F.RECORDS[record][0][name]


def _digits(text, field):
    m = _DECIMAL.match(text)
    if not m or not (m.group(2) or m.group(3)):
        raise ValueError(f"{field.name}: {text!r} is not a decimal")
    sign, whole, frac = m.group(1), m.group(2) or "0", m.group(3) or ""
    if sign and field.kind != "signed":
        raise ValueError(f"{field.name}: {text!r} is negative")
    frac = frac.rstrip("0") if len(frac) > field.decimals else frac
    if len(frac) > field.decimals:
        raise ValueError(f"{field.name}: {text!r} has too many decimals")
    units = int(whole + frac.ljust(field.decimals, "0"))
    if units >= 10 ** field.width:
        raise ValueError(f"{field.name}: {text!r} is too large")
    raw = bytearray(str(units).zfill(field.width).encode())
    if sign and units:
        raw[-1] += 0x40  # the sign letter of a negative value
    return bytes(raw)


def _text(text, field, column):
    if column in DATES and text:
        text = text.replace("-", "") if re.match(r"^\d{4}-\d{2}-\d{2}$", text) else text
        if not re.match(r"^\d{8}$", text):
            raise ValueError(f"{column}: {text!r} is not a date")
    if column in CODE_LISTS:
        codes = [c.strip() for c in text.split(";")] if text.strip() else []
        text = "".join(c.ljust(F.CODE_WIDTH) for c in codes)
    if len(text) > field.width:
        raise ValueError(f"{column}: {text!r} is too long")
    return text.encode("ascii").ljust(field.width)


def records(row):
    """(claim, provider, wage) bytes of a CSV row (a dict of column -> text).

    Blanks wherever no field lies and wherever a value is empty.
    """
    out = {name: bytearray(b" " * size) for name, (_, size) in F.RECORDS.items()}
    for column, text in row.items():
        if column == "id":
            continue
        record, field = _field(column)
        if field.kind == "text":
            raw = _text(text, field, column)
        else:
            text = text.strip()
            raw = _digits(text, field) if text else b" " * field.width
        F.put(out[record], field, raw)
    return bytes(out["claim"]), bytes(out["provider"]), bytes(out["wage_index"])


def price(claim, provider, wage):
    """The reference's (result, payment) for records prefilled as the tool
    does: ReturnCode "00", every other byte a blank."""
    result = b"00" + b" " * (F.RESULT_SIZE - 2)
    payment = b" " * F.PAYMENT_SIZE
    return R.kvpay042(claim, result, payment, provider, wage)


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def jsonl_line(row):
    """A JSON Lines object for a CSV row: figures as JSON numbers written as
    in the CSV, code lists as arrays, empty values left out."""
    parts = []
    for column, text in row.items():
        if column == "id":
            parts.append('"id":' + json.dumps(text, ensure_ascii=False))
            continue
        if text == "":
            continue
        record, field = _field(column)
        if column in CODE_LISTS:
            codes = [c.strip() for c in text.split(";")]
            value = json.dumps(codes)
        elif field.kind == "text":
            value = json.dumps(text)
        else:
            value = text.strip()
        parts.append(json.dumps(column) + ":" + value)
    return "{" + ",".join(parts) + "}\n"


class Outcomes:
    """The outcome texts of the return codes, from the library's table."""

    def __init__(self, library):
        lib = ctypes.CDLL(library)
        lib.kvpay_return_code_find.restype = ctypes.POINTER(ReturnCode)
        lib.kvpay_return_code_find.argtypes = [ctypes.c_char_p]
        self._find = lib.kvpay_return_code_find

    def __call__(self, code):
        found = self._find(code)
        return found.contents.outcome.decode() if found else "unknown return code"

    def calculated(self, code):
        found = self._find(code)
        return bool(found and found.contents.calculated)


def decimal(raw, field):
    """The digits of a field as a decimal at the field's scale."""
    units = int(raw)
    if field.decimals == 0:
        return str(units)
    s = str(units).zfill(field.decimals + 1)
    return s[:-field.decimals] + "." + s[-field.decimals:]


def _value(raw, field):
    """A field's bytes as the tool writes them: text as it stands, digits as
    a decimal."""
    return raw.decode("ascii") if field.kind == "text" else decimal(raw, field)


def _output_values(result, payment, outcomes):
    """(column, value, is_text) of what a priced claim reports."""
    code = F.get(result, F.RESULT["return_code"])
    calculated = outcomes.calculated(code)
    values = []
    for record, field in OUTPUT_FIELDS:
        raw = F.get(result if record == "result" else payment, field)
        if not calculated and raw == b" " * field.width:
            values.append((field.name, None, False))  # not written by the call
        else:
            values.append((field.name, _value(raw, field), field.kind == "text"))
    return code.decode("ascii"), values


def figures(result, payment):
    """{column: value} of the return code and every output field as the tool
    writes it; a field the call left blank is ""."""
    out = {"return_code": F.get(result, F.RESULT["return_code"]).decode("ascii")}
    for record, field in OUTPUT_FIELDS:
        raw = F.get(result if record == "result" else payment, field)
        out[field.name] = "" if raw == b" " * field.width else _value(raw, field)
    return out


def csv_output_row(row_id, result, payment, outcomes):
    code, values = _output_values(result, payment, outcomes)
    return [row_id, code, outcomes(code.encode()), ""] + [v if v is not None else "" for _, v, _ in values]


def jsonl_output_row(row_id, result, payment, outcomes):
    code, values = _output_values(result, payment, outcomes)
    parts = ['"id":' + (json.dumps(row_id, ensure_ascii=False) if row_id is not None else "null"),
             '"return_code":' + json.dumps(code), '"outcome":' + json.dumps(outcomes(code.encode()))]
    for name, value, is_text in values:
        if value is not None:
            parts.append(json.dumps(name) + ":" + (json.dumps(value) if is_text else value))
    return "{" + ",".join(parts) + "}\n"


def csv_text(rows):
    """Rows written as the tool writes CSV: LF endings, quotes only where needed."""
    import io
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(OUTPUT_HEADER)
    writer.writerows(rows)
    return out.getvalue()
