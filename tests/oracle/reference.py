"""Independent reference implementation of KVPAY042 in plain Python.

kvpay042(claim, result, payment, provider, wage) takes the records as bytes
and returns the new (result, payment) bytes. Every amount is an exact
integer at a known scale; each stored value rounds or truncates once.

Beyond the plain calculation the routine:
  - rejects with "59" a claim whose calculation would read a numeric field
    holding a non-digit byte (checked after the six input edits);
  - rejects with "61" a claim in which any stored amount or work value would
    lose high-order digits;
  - writes only ReturnCode and CalcVersion on a rejected call, and only
    CalcVersion on a call entered with a ReturnCode other than "00".
"""

import fields as F
import tables as T
from ratio_power import ratio_factor_cents

CALC_VERSION = b"C07.6"

STANDARD_DAY_RATE = 59509          # 595.09
STANDARD_TREATMENT_RATE = 25620    # 256.20
OUTLIER_FIXED_AMOUNT = 620000      # 6200.00
INDEX_SHARE = 75665                # 0.75665
REGION_SHARE = 24335               # 0.24335
REPORTED_CONSTANT = b"082540"


class Rejected(Exception):
    """The claim is rejected with a return code; nothing but it is written."""

    def __init__(self, code):
        super().__init__(code)
        self.code = code


# ---------------------------------------------------------------- decimals

def _rescale(n, scale, decimals, rounded):
    n = abs(n)
    if scale > decimals:
        d = 10 ** (scale - decimals)
        return (n + d // 2) // d if rounded else n // d
    return n * 10 ** (decimals - scale)


def store(n, scale, width, decimals, rounded=True):
    """The value a width-digit field with decimals takes from n * 10**-scale.

    A value that does not fit rejects the claim with "61".
    """
    v = _rescale(n, scale, decimals, rounded)
    if v >= 10 ** width:
        raise Rejected(b"61")
    return v


def digits(value, width):
    return str(value).zfill(width).encode()


def divide_rounded(amount, divisor):
    """amount / divisor rounded half up, at amount's scale (divisor >= 1)."""
    return (amount * 10 // divisor + 5) // 10


def is_numeric(b):
    return len(b) > 0 and all(0x30 <= c <= 0x39 for c in b)


def signed_area_index(b):
    """The signed area index (scale 4), or None if it is unreadable."""
    if not is_numeric(b[:5]):
        return None
    last = b[5]
    if 0x30 <= last <= 0x39:
        return int(b[:5]) * 10 + (last - 0x30)
    if 0x70 <= last <= 0x79:
        return -(int(b[:5]) * 10 + (last - 0x70))
    return None


# --------------------------------------------------------------- the edits

def _edit_code(claim, provider, wage):
    c, p, w = F.CLAIM, F.PROVIDER, F.WAGE
    if F.get(provider, p["exclusion_indicator"]) == b"Y":
        return b"53"
    group = F.get(claim, c["group_code"])
    if group < b"001" or group > b"579" or group in T.EXCLUDED_GROUP_CODES:
        return b"54"
    claim_date = F.get(claim, c["claim_date"])
    if (claim_date < F.get(provider, p["effective_date"])
            or F.get(wage, w["effective_date"]) > claim_date):
        return b"55"
    days = F.get(claim, c["day_count"])
    if not is_numeric(days) or days == b"00000":
        return b"56"
    age = F.get(claim, c["age"])
    if not is_numeric(age) or age == b"000":
        return b"57"
    if F.get(provider, p["blend_indicator"]) not in (b"1", b"2", b"3", b"4"):
        return b"58"
    return None


def _outlier_runs(claim):
    return not (F.get(claim, F.CLAIM["status_code"]) == b"30"
                and F.get(claim, F.CLAIM["outlier_indicator"]) != b"Y")


def _region_selected(provider):
    return F.get(provider, F.PROVIDER["region_code"]) in (b"02", b"12")


def _unreadable(claim, provider, wage):
    """True when a numeric field the calculation reads holds a non-digit."""
    c, p = F.CLAIM, F.PROVIDER
    if not is_numeric(F.get(claim, c["treatment_count"])):
        return True
    if signed_area_index(F.get(wage, F.WAGE["area_index"])) is None:
        return True
    if _region_selected(provider) and not is_numeric(F.get(provider, p["region_factor"])):
        return True
    if _outlier_runs(claim) and not (is_numeric(F.get(claim, c["charges"]))
                                     and is_numeric(F.get(provider, p["cost_ratio"]))):
        return True
    if (F.get(provider, p["blend_indicator"]) in (b"1", b"2", b"3")
            and not is_numeric(F.get(provider, p["facility_rate"]))):
        return True
    return False


# ---------------------------------------------------------- claim factors

def group_factor(claim):
    group = F.get(claim, F.CLAIM["group_code"])
    for key, factor in T.GROUP_FACTORS:
        if key == group:
            return factor
    principal = F.get(claim, F.CLAIM["code_list"])[:7]
    for code, factor in T.PRINCIPAL_FACTORS:
        if code[:7] == principal:
            return factor
    return b"100"


def age_factor(claim):
    age = F.get(claim, F.CLAIM["age"])
    for threshold, factor in T.AGE_FACTORS:
        if age < threshold:
            return factor
    return T.AGE_FACTOR_TOP


def first_day_factor(claim, provider):
    factor = 131 if F.get(provider, F.PROVIDER["first_day_indicator"]) == b"Y" else 119
    if F.get(claim, F.CLAIM["first_day_code"]) == b"D":
        factor = 119
    return factor


def normalise(entry):
    """The right-aligned form of a first-list entry (7 bytes)."""
    if entry[0] == 0x56:  # 'V'
        return entry
    for p in range(7, 1, -1):
        if entry[p - 1] > 0x20:
            return b" " * (7 - p) + entry[:p]
    return b" " * 7


def _selects(category, entry):
    if entry in category.codes:
        return True
    return any(lo < entry < hi for lo, hi in category.ranges)


def combined_factor(claim):
    """The secondary-code factor in ten-thousandths."""
    firsts = F.get(claim, F.CLAIM["code_list"])
    seconds = F.get(claim, F.CLAIM["second_code_list"])
    entries = [normalise(firsts[7 * i:7 * i + 7]) for i in range(F.CODE_ENTRIES)]
    second_entries = [seconds[7 * j:7 * j + 7] for j in range(F.SECOND_CODE_ENTRIES)]
    factor = 10000
    for category in T.CATEGORIES:
        hit = any(_selects(category, e) for e in entries)
        if hit and category.second_codes is not None:
            hit = any(s in category.second_codes for s in second_entries)
        if hit:
            factor = (factor * category.factor + 50) // 100
    return factor


# ------------------------------------------------------------ the payment

def stay_pass(amount, days, first_day):
    """Stay sum (cents) of amount (cents) priced over days on the day scale."""
    scale = [first_day] + T.DAY_SCALE_FROM_DAY_2
    total = 0
    for k in range(min(days, 21)):
        total = store(total * 100 + amount * scale[k], 4, 9, 2)
    if days > 21:
        total = store(total * 100 + amount * scale[21] * (days - 21), 4, 9, 2)
    return total


def index_portion(amount, area_index):
    """amount (cents) times the index share and the signed area index."""
    return store(amount * INDEX_SHARE * area_index, 11, 12, 5)


def region_portion(amount, region_factor):
    """amount (cents) times the region share and the region factor."""
    return store(amount * REGION_SHARE * region_factor, 10, 12, 5)


def area_base(area_index, region_factor):
    """(base index portion, base region portion, area base rate)."""
    base_index = index_portion(STANDARD_DAY_RATE, area_index)
    base_region = region_portion(STANDARD_DAY_RATE, region_factor)
    return base_index, base_region, store(base_index + base_region, 5, 9, 2)


def treatment_amount(area_index, region_factor, count):
    """The treatment payment in cents: one treatment rounded, times count."""
    one = store(STANDARD_TREATMENT_RATE * INDEX_SHARE * area_index
                + STANDARD_TREATMENT_RATE * REGION_SHARE * region_factor * 10, 11, 9, 2)
    return store(one * count, 2, 9, 2, rounded=False)


def day_rates(secondary, age, group, site, ratio, base_rate):
    """(unadjusted day rate, ratio day rate or None when ratio is 1.00)."""
    factors = secondary * age * group * site  # scale 5 + 2 + 2 + 2
    unadjusted = store(factors * base_rate, 13, 9, 2)
    if ratio == 100:
        return unadjusted, None
    return unadjusted, store(factors * ratio * base_rate, 15, 9, 2)


def stay_amounts(unadjusted, ratio_rate, days, first_day):
    """(stay amount, ratio stay amount): the two passes over the day scale."""
    stay = stay_pass(unadjusted, days, first_day)
    if ratio_rate is None:
        return stay, 0
    increment = store(ratio_rate - unadjusted, 2, 9, 2, rounded=False)
    return stay, stay_pass(increment, days, first_day)


def outlier_figures(area_index, region_factor, site, ratio, stay_payment, treatment,
                    charges, cost_ratio, days):
    """The outlier step: (PaymentRecord values by name, return code)."""
    out = {"threshold_index_portion": index_portion(OUTLIER_FIXED_AMOUNT, area_index),
           "threshold_region_portion": region_portion(OUTLIER_FIXED_AMOUNT, region_factor),
           "cost_over_threshold": 0, "excess_per_day": 0, "outlier_payment": 0}
    out["outlier_threshold"] = store(
        (out["threshold_index_portion"] + out["threshold_region_portion"]) * site * ratio
        + (stay_payment + treatment) * 10 ** 7, 9, 9, 2)
    out["estimated_cost"] = store(charges * cost_ratio, 5, 9, 2)
    if out["estimated_cost"] < out["outlier_threshold"]:
        return out, b"00"
    over = store(out["estimated_cost"] - out["outlier_threshold"], 2, 9, 2, rounded=False)
    per_day = store(divide_rounded(over, days), 2, 9, 2)
    payment = store((9 if days > 9 else days) * per_day * 8, 3, 9, 2)
    if days > 9:
        payment = store(payment * 10 + (days - 9) * per_day * 6, 3, 9, 2)
    out.update(cost_over_threshold=over, excess_per_day=per_day, outlier_payment=payment)
    return out, (b"00" if payment == 0 else b"02")


BLENDED = ("stay_payment", "facility_portion", "treatment_payment",
           "ratio_stay_payment", "outlier_payment")


def blend(indicator, facility_rate, stay, treatment, ratio_stay, outlier):
    """(total payment, blended values by name, blended total payment)."""
    total = store(stay + outlier + treatment + ratio_stay, 2, 9, 2, rounded=False)
    if indicator == b"4":
        parts = [stay, 0, treatment, ratio_stay, outlier]
    else:
        share = {b"1": 25, b"2": 50, b"3": 75}[indicator]
        parts = [store(stay * share, 4, 9, 2),
                 store(facility_rate * (100 - share), 4, 9, 2),
                 store(treatment * share, 4, 9, 2),
                 store(ratio_stay * share, 4, 9, 2),
                 store(outlier * share, 4, 9, 2)]
    return total, dict(zip(BLENDED, parts)), store(sum(parts), 2, 9, 2, rounded=False)


def _calculate(claim, provider, wage, result, payment):
    """Compute into result and payment (bytearrays); returns the code."""
    c, p, r, y = F.CLAIM, F.PROVIDER, F.RESULT, F.PAYMENT

    def pay(name, value):
        F.put(payment, y[name], digits(value, y[name].width))

    # Rate setup.
    payment[:] = b"0" * F.PAYMENT_SIZE
    pay("standard_day_rate", STANDARD_DAY_RATE)
    pay("standard_treatment_rate", STANDARD_TREATMENT_RATE)
    pay("outlier_fixed_amount", OUTLIER_FIXED_AMOUNT)
    F.put(result, r["index_share"], digits(INDEX_SHARE, 6))
    F.put(result, r["region_share"], digits(REGION_SHARE, 6))
    F.put(result, r["reported_constant"], REPORTED_CONSTANT)
    region_bytes = F.get(provider, p["region_factor"]) if _region_selected(provider) else b"1000"
    F.put(result, r["region_factor"], region_bytes)
    region_factor = int(region_bytes)

    # Claim and provider factors.
    group = group_factor(claim)
    F.put(result, r["group_factor"], group)
    secondary = combined_factor(claim) * 10
    F.put(result, r["secondary_factor"], digits(secondary, 6))
    wage_index = F.get(wage, F.WAGE["area_index"])
    area_index = signed_area_index(wage_index)
    F.put(result, r["area_index"], wage_index[:5] + bytes([wage_index[5] & ~0x40]))
    age = age_factor(claim)
    F.put(result, r["age_factor"], age)
    facility_ratio = F.get(provider, p["facility_ratio"])
    ratio = store(ratio_factor_cents(10000 + int(facility_ratio)), 2, 3, 2) \
        if is_numeric(facility_ratio) else 100
    F.put(result, r["ratio_factor"], digits(ratio, 3))
    site = 117 if F.get(provider, p["site_code"]) == b"   " else 100
    F.put(result, r["site_factor"], digits(site, 3))
    first_day = first_day_factor(claim, provider)
    F.put(result, r["first_day_factor"], digits(first_day, 3))
    treatment = treatment_amount(area_index, region_factor,
                                 int(F.get(claim, c["treatment_count"])))

    # Area base, day rates and the stay passes.
    base_index, base_region, base_rate = area_base(area_index, region_factor)
    pay("base_index_portion", base_index)
    pay("base_region_portion", base_region)
    pay("area_base_rate", base_rate)
    days = int(F.get(claim, c["day_count"]))
    unadjusted, ratio_rate = day_rates(secondary, int(age), int(group), site, ratio, base_rate)
    pay("day_rate", unadjusted if ratio_rate is None else ratio_rate)
    stay, ratio_stay = stay_amounts(unadjusted, ratio_rate, days, first_day)
    stay_payment = store(stay + ratio_stay, 2, 9, 2, rounded=False)

    # Outlier.
    code, outlier = b"00", 0
    if _outlier_runs(claim):
        figures, code = outlier_figures(
            area_index, region_factor, site, ratio, stay_payment, treatment,
            int(F.get(claim, c["charges"])), int(F.get(provider, p["cost_ratio"])), days)
        for name, value in figures.items():
            pay(name, value)
        outlier = figures["outlier_payment"]

    # Totals and blend.
    indicator = F.get(provider, p["blend_indicator"])
    F.put(result, r["blend_indicator"], indicator)
    facility_rate = int(F.get(provider, p["facility_rate"])) if indicator != b"4" else 0
    total, parts, blended = blend(indicator, facility_rate, stay, treatment, ratio_stay, outlier)
    pay("total_payment", total)
    for name, value in parts.items():
        pay(name, value)
    pay("blended_total_payment", blended)
    return code


def kvpay042(claim: bytes, result: bytes, payment: bytes, provider: bytes, wage: bytes):
    """One call of the routine; returns (result_bytes, payment_bytes)."""
    result = bytearray(result)
    payment = bytearray(payment)
    rc = F.RESULT["return_code"]
    if F.get(result, rc) == b"00":
        code = _edit_code(claim, provider, wage)
        if code is None and _unreadable(claim, provider, wage):
            code = b"59"
        if code is None:
            new_result, new_payment = bytearray(result), bytearray(payment)
            try:
                code = _calculate(claim, provider, wage, new_result, new_payment)
            except Rejected as rejected:
                code = rejected.code
            else:
                result, payment = new_result, new_payment
        F.put(result, rc, code)
    F.put(result, F.RESULT["calc_version"], CALC_VERSION)
    return bytes(result), bytes(payment)
