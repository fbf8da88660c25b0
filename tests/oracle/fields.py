"""Byte layout of the six KVPAY042 records, as used by the oracle test code.

Each field is (name, offset, width, kind, decimals). kind is "text",
"digits" (unsigned, implied decimals) or "signed" (sign in the last byte).
The reference implementation, the claim generator and the differential
runner all take their offsets from here.
"""

from collections import namedtuple

Field = namedtuple("Field", "name offset width kind decimals")


def _table(*rows):
    return {r[0]: Field(*r) for r in rows}


CLAIM_SIZE = 161
RESULT_SIZE = 62
PAYMENT_SIZE = 189
PROVIDER_SIZE = 142
WAGE_SIZE = 21

CODE_ENTRIES = 8
SECOND_CODE_ENTRIES = 6
CODE_WIDTH = 7

CLAIM = _table(
    ("claim_date", 28, 8, "text", 0),
    ("status_code", 36, 2, "text", 0),
    ("age", 38, 3, "digits", 0),
    ("group_code", 41, 3, "text", 0),
    ("day_count", 44, 5, "digits", 0),
    ("outlier_indicator", 49, 1, "text", 0),
    ("first_day_code", 50, 1, "text", 0),
    ("treatment_count", 51, 3, "digits", 0),
    ("charges", 54, 9, "digits", 2),
    ("code_list", 63, 56, "text", 0),
    ("second_code_list", 119, 42, "text", 0),
)

RESULT = _table(
    ("return_code", 0, 2, "text", 0),
    ("area_index", 7, 6, "digits", 4),
    ("index_share", 13, 6, "digits", 5),
    ("region_share", 19, 6, "digits", 5),
    ("region_factor", 25, 4, "digits", 3),
    ("reported_constant", 29, 6, "digits", 0),
    ("secondary_factor", 35, 6, "digits", 5),
    ("age_factor", 41, 3, "digits", 2),
    ("group_factor", 44, 3, "digits", 2),
    ("site_factor", 47, 3, "digits", 2),
    ("first_day_factor", 50, 3, "digits", 2),
    ("ratio_factor", 53, 3, "digits", 2),
    ("blend_indicator", 56, 1, "text", 0),
    ("calc_version", 57, 5, "text", 0),
)

PAYMENT = _table(
    ("total_payment", 0, 9, "digits", 2),
    ("blended_total_payment", 9, 9, "digits", 2),
    ("stay_payment", 18, 9, "digits", 2),
    ("facility_portion", 27, 9, "digits", 2),
    ("treatment_payment", 36, 9, "digits", 2),
    ("outlier_payment", 45, 9, "digits", 2),
    ("estimated_cost", 54, 9, "digits", 2),
    ("cost_over_threshold", 63, 9, "digits", 2),
    ("excess_per_day", 72, 9, "digits", 2),
    ("outlier_fixed_amount", 81, 9, "digits", 2),
    ("outlier_threshold", 90, 9, "digits", 2),
    ("day_rate", 99, 9, "digits", 2),
    ("area_base_rate", 108, 9, "digits", 2),
    ("base_index_portion", 117, 12, "digits", 5),
    ("base_region_portion", 129, 12, "digits", 5),
    ("threshold_index_portion", 141, 12, "digits", 5),
    ("threshold_region_portion", 153, 12, "digits", 5),
    ("standard_day_rate", 165, 7, "digits", 2),
    ("standard_treatment_rate", 172, 7, "digits", 2),
    ("ratio_stay_payment", 179, 9, "digits", 2),
)

PROVIDER = _table(
    ("region_code", 10, 2, "text", 0),
    ("effective_date", 16, 8, "text", 0),
    ("exclusion_indicator", 48, 1, "text", 0),
    ("first_day_indicator", 73, 1, "text", 0),
    ("blend_indicator", 74, 1, "text", 0),
    ("facility_rate", 80, 7, "digits", 2),
    ("region_factor", 87, 4, "digits", 3),
    ("facility_ratio", 91, 5, "digits", 4),
    ("cost_ratio", 101, 4, "digits", 3),
    ("site_code", 139, 3, "text", 0),
)

WAGE = _table(
    ("effective_date", 6, 8, "text", 0),
    ("area_index", 15, 6, "signed", 4),
)

# Record name -> (field table, size), in the order of the call's arguments
# (the reserved record, which has no fields, sits between payment and
# provider).
RECORDS = {
    "claim": (CLAIM, CLAIM_SIZE),
    "result": (RESULT, RESULT_SIZE),
    "payment": (PAYMENT, PAYMENT_SIZE),
    "provider": (PROVIDER, PROVIDER_SIZE),
    "wage_index": (WAGE, WAGE_SIZE),
}


def get(record, field):
    """The bytes of a field of a record (bytes or bytearray)."""
    return bytes(record[field.offset:field.offset + field.width])


def put(record, field, value):
    """Write value (bytes of exactly the field's width) into a bytearray."""
    if len(value) != field.width:
        raise ValueError(f"{field.name}: {value!r} is not {field.width} bytes")
    record[field.offset:field.offset + field.width] = value


def field_at(table, offset):
    """The field of table covering byte offset, or None (an unused byte)."""
    for f in table.values():
        if f.offset <= offset < f.offset + f.width:
            return f
    return None
