"""Random claims for the differential test: realistic and adversarial.

case(seed, index) returns one Case, the same for the same seed and index on
every run, so a difference found in a large run can be replayed alone.
Scenarios (Case.scenario):
  valid       every edit passes and every numeric field read is readable;
  edits       one or more of the six edits fail, in any combination;
  unreadable  non-digit bytes in numeric fields, read or not by this claim;
  overflow    stays, charges and counts that push amounts out of their fields;
  threshold   estimated cost on or next to the outlier threshold;
  entry       ReturnCode other than "00" on entry;
  noise       random bytes everywhere.
Bytes no field covers are random too.
"""

import random
from collections import namedtuple

import fields as F
import reference as R
import tables as T
from ratio_power import boundary_bases

Case = namedtuple("Case", "scenario claim result payment reserved provider wage")

SCENARIOS = [("valid", 52), ("edits", 12), ("unreadable", 11), ("overflow", 8),
             ("threshold", 10), ("entry", 4), ("noise", 3)]

NON_DIGITS = b" .-+,Ap{}\x00\x7f\xff/:"
AGE_BOUNDS = [44, 45, 49, 50, 54, 55, 59, 60, 64, 65, 69, 70, 74, 75, 79, 80, 1, 999]
RATIO_BOUNDARIES = [b for b, _ in boundary_bases()]
# Facility ratios whose power lies nearest to a rounding boundary (within
# 2e-7 of a half cent).
NEAR_BOUNDARY_RATIOS = [38081, 68778, 92482, 79689, 93686]


def _digits(value, width):
    return str(value).zfill(width).encode()


def _log_uniform(rng, high):
    """An int in 0..high, spread evenly over the number of digits."""
    return min(high, int(10 ** rng.uniform(0, len(str(high)))) - 1 + rng.randint(0, 1))


class _Generator:
    def __init__(self, rng):
        self.rng = rng

    def pick(self, *weighted):
        """weighted: (weight, value or callable) pairs."""
        total = sum(w for w, _ in weighted)
        x = self.rng.uniform(0, total)
        for w, v in weighted:
            x -= w
            if x <= 0:
                return v() if callable(v) else v
        v = weighted[-1][1]
        return v() if callable(v) else v

    def random_bytes(self, n):
        return bytes(self.rng.randrange(256) for _ in range(n))

    def junk_byte(self):
        return bytes([self.rng.choice(NON_DIGITS)])

    # ------------------------------------------------------------ fields

    def date(self):
        return _digits(self.rng.randint(2000, 2010), 4) + _digits(self.rng.randint(1, 12), 2) \
            + _digits(self.rng.randint(1, 28), 2)

    def dates(self, valid):
        claim = self.date()
        provider = self.pick((6, self.date), (2, claim))
        wage = self.pick((6, self.date), (2, claim))
        if valid:
            provider, wage = min(provider, claim), min(wage, claim)
        return claim, provider, wage

    def age(self):
        return _digits(self.pick((3, lambda: self.rng.choice(AGE_BOUNDS)),
                                 (5, lambda: self.rng.randint(1, 110)),
                                 (1, lambda: self.rng.randint(1, 999))), 3)

    def valid_group(self):
        return self.pick(
            (4, lambda: self.rng.choice(T.GROUP_FACTORS)[0]),
            (5, lambda: self.rng.choice([_digits(g, 3) for g in range(1, 580)
                                         if _digits(g, 3) not in T.EXCLUDED_GROUP_CODES])),
            (1, lambda: self.rng.choice([b"001", b"579", b"003", b"006", b"528", b"100"])),
            (1, lambda: self.rng.choice([b"1A0", b"2 5", b"4\xff0", b"01 ", b"4::", b"1\x00\x00"])))

    def bad_group(self):
        return self.pick(
            (4, lambda: self.rng.choice(sorted(T.EXCLUDED_GROUP_CODES))),
            (2, lambda: _digits(self.rng.randint(580, 999), 3)),
            (1, lambda: self.rng.choice([b"000", b"580", b"   ", b"A00", b"00 ", b"\x00\x00\x00",
                                         b"58 ", b"6  "])))

    def day_count(self):
        return _digits(self.pick((60, lambda: self.rng.randint(1, 60)),
                                 (12, lambda: self.rng.randint(61, 400)),
                                 (6, lambda: self.rng.randint(401, 9999)),
                                 (3, lambda: self.rng.randint(10000, 99999)),
                                 (4, lambda: self.rng.choice([1, 2, 8, 9, 10, 11, 20, 21, 22,
                                                              23]))), 5)

    def first_entry_code(self):
        """One 7-byte code-list entry, in any of the forms a host may send."""
        rng = self.rng
        kind = self.pick((30, "blank"), (25, "code"), (15, "range"), (4, "principal"),
                         (8, "digits"), (5, "junk"), (3, "single"))
        if kind == "blank":
            return b" " * 7
        if kind == "single":
            return bytes([rng.choice(b"5V 0\xff")]) + b" " * 6
        if kind == "junk":
            return self.random_bytes(7) if rng.random() < 0.5 else \
                bytes(rng.choice(b"0123456789 Vv\t\x00\xff") for _ in range(7))
        if kind == "digits":
            n = rng.randint(1, 7)
            text = bytes(rng.choice(b"0123456789") for _ in range(n))
            if rng.random() < 0.2:
                text = b"V" + text[1:]
            return self.align(text)
        if kind == "principal":
            return rng.choice(T.PRINCIPAL_FACTORS)[0][:7]
        category = rng.choice(T.CATEGORIES)
        if kind == "code" or not category.ranges:
            text = rng.choice(sorted(category.codes)).strip()
        else:
            lo, hi = rng.choice(category.ranges)
            lo, hi = lo.strip(), hi.strip()
            value = self.pick((3, lambda: rng.randint(int(lo), int(hi))),
                              (2, lambda: rng.choice([int(lo), int(lo) + 1, int(hi) - 1,
                                                      int(hi)])),
                              (1, lambda: rng.choice([int(lo) - 1, int(hi) + 1])))
            text = _digits(max(value, 0), len(lo))
        return self.align(text)

    def align(self, text):
        """text (1 to 7 bytes) placed in 7 bytes: mostly left, as hosts send."""
        rng = self.rng
        pad = 7 - len(text)
        form = self.pick((6, "left"), (2, "right"), (1, "shift"), (1, "inner"), (1, "lower"))
        if form == "right":
            return b" " * pad + text
        if form == "shift" and pad:
            k = rng.randint(1, pad)
            return (b" " * k + text).ljust(7)
        if form == "inner" and len(text) > 1:
            k = rng.randint(1, len(text) - 1)
            return (text[:k] + b" " + text[k:])[:7].ljust(7)
        if form == "lower" and text[:1] == b"V":
            return (b"v" + text[1:]).ljust(7)
        return text.ljust(7)

    def code_list(self):
        entries = [self.first_entry_code() for _ in range(F.CODE_ENTRIES)]
        if self.rng.random() < 0.4:  # mostly-empty lists, as real claims are
            for i in range(self.rng.randint(1, 8), 8):
                entries[i] = b" " * 7
        return b"".join(entries)

    def second_code_list(self):
        rng = self.rng
        seconds = sorted(T.CATEGORIES[5].second_codes)

        def entry():
            return self.pick((10, b" " * 7),
                             (4, lambda: rng.choice(seconds)),
                             (1, lambda: rng.choice(seconds).strip().rjust(7)),
                             (1, lambda: _digits(rng.randint(9200, 9999), 4).ljust(7)),
                             (1, lambda: self.random_bytes(7)))
        return b"".join(entry() for _ in range(F.SECOND_CODE_ENTRIES))

    def area_index(self):
        rng = self.rng
        magnitude = self.pick((8, lambda: rng.randint(5000, 20000)),
                              (1, lambda: rng.choice([0, 1, 99999, 10000])),
                              (1, lambda: rng.randint(0, 99999)))
        raw = _digits(magnitude, 6)
        if rng.random() < 0.2:
            raw = raw[:5] + bytes([raw[5] + 0x40])
        return raw

    def facility_ratio(self):
        rng = self.rng
        return self.pick(
            (3, b"00000"),
            (4, lambda: _digits(rng.randint(0, 99999), 5)),
            (3, lambda: _digits(rng.choice(RATIO_BOUNDARIES) - 10000 + rng.choice([-1, 0, 1]),
                                5)),
            (1, lambda: _digits(rng.choice(NEAR_BOUNDARY_RATIOS), 5)),
            (1, lambda: rng.choice([b"     ", b"0.100", b"0100 ", b"-0100", b"99999", b"00100"])))

    def region(self):
        rng = self.rng
        code = self.pick((3, lambda: rng.choice([b"02", b"12"])),
                         (3, lambda: rng.choice([b"00", b"01", b"03", b"11", b"2 ", b"22", b" 2",
                                                 b"13"])),
                         (1, lambda: self.random_bytes(2)))
        factor = _digits(self.pick((6, lambda: rng.randint(800, 1500)),
                                   (1, lambda: rng.randint(0, 9999))), 4)
        return code, factor

    # ------------------------------------------------------------ records

    def valid_records(self):
        rng = self.rng
        claim = bytearray(self.random_bytes(F.CLAIM_SIZE))
        provider = bytearray(self.random_bytes(F.PROVIDER_SIZE))
        wage = bytearray(self.random_bytes(F.WAGE_SIZE))
        c, p, w = F.CLAIM, F.PROVIDER, F.WAGE
        claim_date, provider_date, wage_date = self.dates(valid=True)
        region_code, region_factor = self.region()
        values = [
            (claim, c["claim_date"], claim_date),
            (claim, c["status_code"], self.pick((4, b"30"), (3, b"00"), (1, b"31"), (1, b"03"),
                                                (1, lambda: self.random_bytes(2)))),
            (claim, c["age"], self.age()),
            (claim, c["group_code"], self.valid_group()),
            (claim, c["day_count"], self.day_count()),
            (claim, c["outlier_indicator"], self.pick((4, b"Y"), (3, b"N"), (2, b" "), (1, b"y"))),
            (claim, c["first_day_code"], self.pick((3, b"D"), (5, b" "), (1, b"d"), (1, b"X"))),
            (claim, c["treatment_count"], _digits(self.pick(
                (5, 0), (5, lambda: rng.randint(1, 20)), (1, lambda: rng.randint(0, 999))), 3)),
            (claim, c["charges"], _digits(_log_uniform(rng, 999999999), 9)),
            (claim, c["code_list"], self.code_list()),
            (claim, c["second_code_list"], self.second_code_list()),
            (provider, p["region_code"], region_code),
            (provider, p["effective_date"], provider_date),
            (provider, p["exclusion_indicator"], self.pick((6, b"N"), (2, b" "), (1, b"y"))),
            (provider, p["first_day_indicator"], self.pick((4, b"Y"), (4, b"N"), (1, b"y"))),
            (provider, p["blend_indicator"], bytes([rng.choice(b"1234")])),
            (provider, p["facility_rate"], _digits(_log_uniform(rng, 9999999), 7)),
            (provider, p["region_factor"], region_factor),
            (provider, p["facility_ratio"], self.facility_ratio()),
            (provider, p["cost_ratio"], _digits(self.pick((6, lambda: rng.randint(200, 1200)),
                                                          (1, lambda: rng.randint(0, 9999))), 4)),
            (provider, p["site_code"], self.pick((4, b"   "), (3, lambda: _digits(
                rng.randint(0, 999), 3)), (1, lambda: self.random_bytes(3)))),
            (wage, w["effective_date"], wage_date),
            (wage, w["area_index"], self.area_index()),
        ]
        for record, field, value in values:
            F.put(record, field, value)
        return claim, provider, wage

    def break_edits(self, claim, provider, wage):
        """Make a random non-empty set of the six edits fail."""
        rng = self.rng
        c, p, w = F.CLAIM, F.PROVIDER, F.WAGE
        failing = [k for k in range(6) if rng.random() < 0.35] or [rng.randrange(6)]
        for k in failing:
            if k == 0:
                F.put(provider, p["exclusion_indicator"], b"Y")
            elif k == 1:
                F.put(claim, c["group_code"], self.bad_group())
            elif k == 2:
                claim_date = F.get(claim, c["claim_date"])
                later = _digits(int(claim_date) + rng.choice([1, 100, 10000]), 8)
                if rng.random() < 0.5:
                    F.put(provider, p["effective_date"], later)
                else:
                    F.put(wage, w["effective_date"], later)
            elif k == 3:
                F.put(claim, c["day_count"], self.pick((2, b"00000"), (2, lambda: self.spoil(
                    F.get(claim, c["day_count"])))))
            elif k == 4:
                F.put(claim, c["age"], self.pick((2, b"000"), (2, lambda: self.spoil(
                    F.get(claim, c["age"])))))
            else:
                F.put(provider, p["blend_indicator"],
                      bytes([rng.choice(b"05 a9\x00\xff")]))

    def spoil(self, raw):
        """raw with one or more bytes replaced by non-digits."""
        out = bytearray(raw)
        for _ in range(self.rng.randint(1, 2)):
            out[self.rng.randrange(len(out))] = self.rng.choice(NON_DIGITS)
        return bytes(out)

    def make_unreadable(self, claim, provider, wage):
        rng = self.rng
        c, p, w = F.CLAIM, F.PROVIDER, F.WAGE
        targets = [(claim, c["treatment_count"]), (claim, c["charges"]),
                   (provider, p["region_factor"]), (provider, p["cost_ratio"]),
                   (provider, p["facility_rate"]), (provider, p["facility_ratio"]),
                   (wage, w["area_index"])]
        for record, field in rng.sample(targets, rng.randint(1, 3)):
            raw = F.get(record, field)
            if field.kind == "signed":
                raw = self.pick((2, lambda: self.spoil(raw[:5]) + raw[5:]),
                                (2, lambda: raw[:5] + bytes([rng.choice(b"z{}o`pyP \x00")])))
            else:
                raw = self.spoil(raw)
            F.put(record, field, raw)
        # Make the conditions that decide whether a field is read vary.
        if rng.random() < 0.5:
            F.put(claim, c["status_code"], rng.choice([b"30", b"00"]))
        if rng.random() < 0.3:
            F.put(provider, p["region_code"], rng.choice([b"02", b"12", b"00"]))
        if rng.random() < 0.3:
            F.put(provider, p["blend_indicator"], bytes([rng.choice(b"1234")]))

    def make_large(self, claim, provider, wage):
        rng = self.rng
        c, p, w = F.CLAIM, F.PROVIDER, F.WAGE
        if rng.random() < 0.25:
            self.overflow_boundary(claim, provider, wage)
            return
        for _ in range(rng.randint(1, 3)):
            choice = rng.randrange(5)
            if choice == 0:
                F.put(claim, c["day_count"], _digits(rng.randint(5000, 99999), 5))
            elif choice == 1:
                F.put(claim, c["charges"], _digits(rng.randint(10 ** 8, 10 ** 9 - 1), 9))
                F.put(provider, p["cost_ratio"], _digits(rng.randint(900, 9999), 4))
                F.put(claim, c["status_code"], b"00")
            elif choice == 2:
                F.put(claim, c["treatment_count"], _digits(rng.randint(500, 999), 3))
                F.put(wage, w["area_index"], _digits(rng.randint(50000, 99999), 6))
            elif choice == 3:
                F.put(provider, p["region_code"], b"02")
                F.put(provider, p["region_factor"], _digits(rng.randint(5000, 9999), 4))
                F.put(provider, p["facility_ratio"], _digits(rng.randint(50000, 99999), 5))
            else:
                F.put(claim, c["code_list"], b"".join(code.strip().ljust(7) for code in (
                    b"2860", b"63630", b"5853", b"260", b"3071", b"3910", b"5100", b"9654")))
                F.put(provider, p["site_code"], b"   ")
                F.put(claim, c["day_count"], _digits(rng.randint(1000, 20000), 5))

    def overflow_boundary(self, claim, provider, wage):
        """Set the day count next to the first one whose amounts do not fit."""
        c = F.CLAIM
        if self.rng.random() < 0.7:
            F.put(claim, c["status_code"], b"00")

        def too_large(days):
            F.put(claim, c["day_count"], _digits(days, 5))
            result, _ = R.kvpay042(bytes(claim), b"00" + b" " * 60, b"0" * F.PAYMENT_SIZE,
                                   bytes(provider), bytes(wage))
            return F.get(result, F.RESULT["return_code"]) == b"61"

        lo, hi = 1, 99999
        if too_large(lo) or not too_large(hi):
            F.put(claim, c["day_count"], _digits(self.rng.randint(1, 99999), 5))
            return
        while hi - lo > 1:  # too_large(hi) and not too_large(lo)
            mid = (lo + hi) // 2
            if too_large(mid):
                hi = mid
            else:
                lo = mid
        F.put(claim, c["day_count"], _digits(self.rng.choice([lo, hi]), 5))

    def near_threshold(self, claim, provider, wage):
        """Set charges and cost ratio so the estimated cost meets the threshold."""
        rng = self.rng
        c, p = F.CLAIM, F.PROVIDER
        F.put(claim, c["status_code"], rng.choice([b"00", b"31"]))
        F.put(claim, c["charges"], b"0" * 9)
        F.put(provider, p["cost_ratio"], b"1000")
        result, payment = R.kvpay042(bytes(claim), b"00" + b" " * 60, b"0" * F.PAYMENT_SIZE,
                                     bytes(provider), bytes(wage))
        if F.get(result, F.RESULT["return_code"]) not in (b"00", b"02"):
            return
        threshold = int(F.get(payment, F.PAYMENT["outlier_threshold"]))
        ratio = self.pick((3, 1000), (2, 500), (3, lambda: rng.randint(100, 9999)))
        target = threshold + self.pick((4, 0), (2, -1), (2, 1),
                                       (2, lambda: rng.randint(-50, 5000)),
                                       (1, lambda: rng.randint(0, 10 ** 6)))
        charges = max(0, (target * 1000 + ratio // 2) // ratio + rng.choice([0, 0, -1, 1]))
        if charges < 10 ** 9:
            F.put(claim, c["charges"], _digits(charges, 9))
            F.put(provider, p["cost_ratio"], _digits(ratio, 4))

    def case(self):
        rng = self.rng
        scenario = self.pick(*[(w, s) for s, w in SCENARIOS])
        claim, provider, wage = self.valid_records()
        if scenario == "edits":
            self.break_edits(claim, provider, wage)
        elif scenario == "unreadable":
            self.make_unreadable(claim, provider, wage)
            if rng.random() < 0.1:
                self.break_edits(claim, provider, wage)
        elif scenario == "overflow":
            self.make_large(claim, provider, wage)
        elif scenario == "threshold":
            self.near_threshold(claim, provider, wage)
        elif scenario == "noise":
            claim = self.random_bytes(F.CLAIM_SIZE)
            provider = self.random_bytes(F.PROVIDER_SIZE)
            wage = self.random_bytes(F.WAGE_SIZE)
        code = b"00"
        if scenario == "entry":
            code = rng.choice([b"  ", b"58", b"02", b"0 ", b"60", b"61", b"59", b" 0",
                               self.random_bytes(2)])
        result = code + self.random_bytes(F.RESULT_SIZE - 2)
        payment = self.random_bytes(F.PAYMENT_SIZE)
        reserved = None if rng.random() < 0.3 else self.random_bytes(rng.randint(1, 64))
        return Case(scenario, bytes(claim), result, payment, reserved, bytes(provider),
                    bytes(wage))


def case(seed, index):
    """Claim number index of the run with this seed."""
    return _Generator(random.Random(f"kvpay-oracle:{seed}:{index}")).case()


if __name__ == "__main__":
    import argparse
    from collections import Counter

    parser = argparse.ArgumentParser(description="Print a summary of generated claims.")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=2000)
    args = parser.parse_args()
    codes = Counter()
    for i in range(args.count):
        k = case(args.seed, i)
        result, _ = R.kvpay042(k.claim, k.result, k.payment, k.provider, k.wage)
        codes[(k.scenario, F.get(result, F.RESULT["return_code"]))] += 1
    for (scenario, code), n in sorted(codes.items()):
        print(f"{scenario:11} {code!r:8} {n}")
