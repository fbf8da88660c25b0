"""Hand-checked figures the reference implementation must reproduce.

Run directly (python3 test_reference.py) or through CTest. Every expected
value below, and in the hand-checked claims (tests/cases/hand_checked.csv),
was worked out by hand from the calculation rules, not taken from the
implementation under test.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "tools"), os.path.join(HERE, "..", "cases")]

import builder as B  # noqa: E402
import claim_files as C  # noqa: E402
import hand_checked as H  # noqa: E402
import fields as F  # noqa: E402
import reference as R  # noqa: E402
import tables as T  # noqa: E402
from ratio_power import ratio_factor_cents  # noqa: E402

RESULT_IN = b"00" + b"\xa5" * 60
PAYMENT_IN = b"\x5a" * F.PAYMENT_SIZE


def run(claim=None, provider=None, wage=None, result_in=RESULT_IN, payment_in=PAYMENT_IN):
    """Price the neutral claim with overrides; returns (result, payment)."""
    c, p, w = B.neutral_records(claim, provider, wage)
    return R.kvpay042(c, result_in, payment_in, p, w)


def pay(payment, name):
    return B.value(payment, F.PAYMENT, name)


def res(result, name):
    return F.get(result, F.RESULT[name])


class HandCheckedClaims(unittest.TestCase):
    def test_every_worked_figure(self):
        for case in H.cases():
            with self.subTest(case.id):
                result, payment = C.price(*C.records(case.inputs))
                self.assertEqual(H.differences(case, C.figures(result, payment)), [])


class DecimalRules(unittest.TestCase):
    def test_store_rounds_once_half_up_on_the_magnitude(self):
        exact = 59509 * 75665 * 10000  # 450.274848500 at 11 decimals
        self.assertEqual(R.store(exact, 11, 12, 5), 45027485)
        self.assertEqual(R.store(exact, 11, 9, 2), 45027)
        self.assertEqual(R.store(exact, 11, 12, 5, rounded=False), 45027484)
        self.assertEqual(R.store(1235, 3, 9, 2), 124)      # 1.235 -> 1.24
        self.assertEqual(R.store(-1235, 3, 9, 2), 124)     # magnitude
        self.assertEqual(R.store(-1234, 3, 9, 2), 123)

    def test_a_value_that_does_not_fit_rejects_with_61(self):
        self.assertEqual(R.store(999999999, 2, 9, 2), 999999999)
        with self.assertRaises(R.Rejected) as caught:
            R.store(4 * 250000000, 2, 9, 2)  # four amounts reaching 10,000,000.00
        self.assertEqual(caught.exception.code, b"61")
        with self.assertRaises(R.Rejected):
            R.store(9999999995, 3, 9, 2)  # rounds up out of the field

    def test_division_rounds_half_up(self):
        self.assertEqual(R.divide_rounded(10000, 3), 3333)
        self.assertEqual(R.divide_rounded(10000, 8), 1250)

    def test_signed_area_index(self):
        for raw, expected in ((b"01023t", -10234), (b"010234", 10234), (b"00000p", 0),
                              (b"01023y", -10239), (b"01023z", None), (b"0102 4", None),
                              (b"01023\x34", 10234), (b"01023T", None)):
            with self.subTest(raw=raw):
                self.assertEqual(R.signed_area_index(raw), expected)


class Control(unittest.TestCase):
    def test_edits_in_order(self):
        cases = [
            ({}, {}, {}, b"00"),
            ({"group_code": "001"}, {}, {}, b"00"),
            ({"group_code": "579"}, {}, {}, b"00"),
            ({"group_code": "000"}, {}, {}, b"54"),
            ({"group_code": "580"}, {}, {}, b"54"),
            ({"group_code": "   "}, {}, {}, b"54"),
            ({"group_code": "004"}, {}, {}, b"54"),
            ({"group_code": "527"}, {}, {}, b"54"),
            ({"group_code": "003"}, {}, {}, b"00"),
            ({"group_code": "006"}, {}, {}, b"00"),
            ({"group_code": "528"}, {}, {}, b"00"),
            ({"group_code": "1A0"}, {}, {}, b"00"),
            ({"claim_date": "20061001"}, {}, {}, b"00"),
            ({"claim_date": "20060930"}, {}, {}, b"55"),
            ({}, {}, {"effective_date": "20070116"}, b"55"),
            ({}, {}, {"effective_date": "20070115"}, b"00"),
            ({"day_count": "00000"}, {}, {}, b"56"),
            ({"day_count": "0001 "}, {}, {}, b"56"),
            ({"age": "001"}, {}, {}, b"00"),
            ({"age": "000"}, {}, {}, b"57"),
            ({"age": "0A1"}, {}, {}, b"57"),
            ({"age": " 45"}, {}, {}, b"57"),
            ({}, {"blend_indicator": "0"}, {}, b"58"),
            ({}, {"blend_indicator": "5"}, {}, b"58"),
            ({}, {"blend_indicator": " "}, {}, b"58"),
            ({}, {"exclusion_indicator": "Y"}, {}, b"53"),
            ({}, {"exclusion_indicator": "y"}, {}, b"00"),
            ({"age": "000"}, {"exclusion_indicator": "Y"}, {}, b"53"),
            ({"day_count": "00000", "age": "000"}, {"blend_indicator": "9"}, {}, b"56"),
        ]
        for claim, provider, wage, code in cases:
            with self.subTest(claim=claim, provider=provider, wage=wage):
                result, _ = run(claim, provider, wage)
                self.assertEqual(res(result, "return_code"), code)

    def test_rejected_and_skipped_calls_write_only_code_and_version(self):
        for result_in, claim, expected_code in (
                (RESULT_IN, {"age": "000"}, b"57"),
                (b"58" + RESULT_IN[2:], {}, b"58"),
                (b"  " + RESULT_IN[2:], {"age": "000", "day_count": "00000"}, b"  ")):
            with self.subTest(entry=result_in[:2], claim=claim):
                result, payment = run(claim, result_in=result_in)
                self.assertEqual(payment, PAYMENT_IN)
                self.assertEqual(result, expected_code + result_in[2:57] + b"C07.6")

    def test_calculated_call_keeps_result_bytes_2_to_6(self):
        result, payment = run()
        self.assertEqual(result[2:7], RESULT_IN[2:7])
        self.assertEqual(payment[188:], b"0")


class UnreadableNumbers(unittest.TestCase):
    """"59": a numeric field this claim's calculation reads holds a non-digit."""

    def test_fields_checked_only_when_read(self):
        outlier_on = {"status_code": "00"}
        cases = [
            ({"treatment_count": "0 1"}, {}, {}, b"59"),
            ({}, {}, {"area_index": "0100 0"}, b"59"),
            ({}, {}, {"area_index": "01000z"}, b"59"),
            ({}, {}, {"area_index": "01000p"}, b"00"),
            ({}, {"region_code": "02", "region_factor": "1 00"}, {}, b"59"),
            ({}, {"region_code": "12", "region_factor": "10A0"}, {}, b"59"),
            ({}, {"region_code": "03", "region_factor": "1 00"}, {}, b"00"),
            ({"charges": "00000000 "}, {}, {}, b"00"),           # outlier step off
            ({**outlier_on, "charges": "00000000 "}, {}, {}, b"59"),
            ({"status_code": "30", "outlier_indicator": "Y", "charges": "0000000 0"},
             {}, {}, b"59"),
            ({**outlier_on}, {"cost_ratio": "0.50"}, {}, b"59"),
            ({}, {"cost_ratio": "0.50"}, {}, b"00"),
            ({}, {"blend_indicator": "1", "facility_rate": "00050.0"}, {}, b"59"),
            ({}, {"blend_indicator": "3", "facility_rate": "       "}, {}, b"59"),
            ({}, {"blend_indicator": "4", "facility_rate": "       "}, {}, b"00"),
            ({}, {"facility_ratio": "0.100"}, {}, b"00"),        # gives "100"
            ({"treatment_count": "0 1", "age": "000"}, {}, {}, b"57"),
        ]
        for claim, provider, wage, code in cases:
            with self.subTest(claim=claim, provider=provider, wage=wage):
                result, payment = run(claim, provider, wage)
                self.assertEqual(res(result, "return_code"), code)
                if code == b"59":
                    self.assertEqual(payment, PAYMENT_IN)


class AmountTooLarge(unittest.TestCase):
    def test_huge_stay_rejects_with_61_and_writes_nothing(self):
        # 595.09 x 0.92 x 99978 tail days alone is about 54.7 million.
        result, payment = run({"day_count": "99999"})
        self.assertEqual(res(result, "return_code"), b"61")
        self.assertEqual(payment, PAYMENT_IN)
        self.assertEqual(result, b"61" + RESULT_IN[2:57] + b"C07.6")


class RatesAndAreaBase(unittest.TestCase):
    def test_ratio_and_site_factors(self):
        for ratio, expected in (("01000", b"105"), ("00500", b"103"), ("02500", b"112"),
                                ("10000", b"143"), ("99999", b"344"), ("00100", b"101"),
                                ("     ", b"100"), ("00000", b"100")):
            with self.subTest(ratio=ratio):
                result, _ = run(provider={"facility_ratio": ratio})
                self.assertEqual(res(result, "ratio_factor"), expected)
        for site, expected in (("   ", b"117"), ("  1", b"100"), (" \x00 ", b"100")):
            with self.subTest(site=site):
                result, _ = run(provider={"site_code": site})
                self.assertEqual(res(result, "site_factor"), expected)

    def test_power_decided_exactly_at_a_boundary(self):
        # 1.0097 ** 0.515 = 1.0049838... and 1.0098 ** 0.515 = 1.0050349...
        self.assertEqual(ratio_factor_cents(10097), 100)
        self.assertEqual(ratio_factor_cents(10098), 101)


class StayPayment(unittest.TestCase):
    def test_two_passes(self):
        unadjusted, ratio_rate = R.day_rates(104000, 105, 107, 117, 105, 59509)
        self.assertEqual((unadjusted, ratio_rate), (81353, 85421))
        self.assertEqual(R.stay_amounts(unadjusted, ratio_rate, 3, 119), (275786, 13790))
        self.assertEqual(R.stay_pass(85421, 3, 119), 289578)  # direct pricing
        self.assertEqual(R.stay_amounts(unadjusted, ratio_rate, 25, 119), (2024873, 101252))

    def test_outlier_step_condition(self):
        for status, indicator, runs in (("30", "N", False), ("30", " ", False),
                                        ("30", "Y", True), ("31", "N", True),
                                        ("  ", " ", True)):
            with self.subTest(status=status, indicator=indicator):
                _, payment = run({"status_code": status, "outlier_indicator": indicator})
                self.assertEqual(pay(payment, "outlier_threshold") != 0, runs)


class Blend(unittest.TestCase):
    def test_blend_table(self):
        # stay, facility portion, treatment, ratio stay, outlier, blended total
        cases = [
            (b"1", (50434, 375000, 12810, 3448, 35653), 477345),
            (b"2", (100868, 250000, 25620, 6895, 71305), 454688),
            (b"3", (151302, 125000, 38430, 10343, 106958), 432033),
            (b"4", (201736, 0, 51240, 13790, 142610), 409376),
        ]
        for indicator, parts, blended_total in cases:
            with self.subTest(indicator=indicator):
                total, blended, blended_sum = R.blend(indicator, 500000, 201736, 51240,
                                                      13790, 142610)
                self.assertEqual(total, 409376)
                self.assertEqual(tuple(blended[n] for n in R.BLENDED), parts)
                self.assertEqual(blended_sum, blended_total)


class ClaimFactors(unittest.TestCase):
    def test_age_factor(self):
        for age, factor in (("044", b"100"), ("045", b"101"), ("059", b"104"),
                            ("060", b"107"), ("079", b"115"), ("080", b"117"),
                            ("999", b"117"), ("001", b"100")):
            with self.subTest(age=age):
                result, _ = run({"age": age})
                self.assertEqual(res(result, "age_factor"), factor)

    def test_group_and_principal_factor(self):
        for group, principal, factor in (("012", "", b"105"), ("424", "", b"122"),
                                         ("523", "", b"088"), ("100", "2900", b"103"),
                                         ("100", "2939", b"105"), ("100", "30789", b"102"),
                                         ("100", "   2900", b"100"), ("012", "2939", b"105"),
                                         ("1A0", "2931", b"105")):
            with self.subTest(group=group, principal=principal):
                result, _ = run({"group_code": group, "code_list": principal})
                self.assertEqual(res(result, "group_factor"), factor)
                self.assertEqual(res(result, "return_code"), b"00")

    def test_first_day_factor(self):
        for indicator, code, factor in (("Y", " ", b"131"), ("Y", "D", b"119"),
                                        ("N", " ", b"119"), ("y", " ", b"119"),
                                        ("Y", "d", b"131")):
            with self.subTest(indicator=indicator, code=code):
                result, _ = run({"first_day_code": code}, {"first_day_indicator": indicator})
                self.assertEqual(res(result, "first_day_factor"), factor)


class SecondaryCodes(unittest.TestCase):
    def factor(self, codes, seconds=""):
        result, _ = run({"code_list": codes, "second_code_list": seconds})
        return int(res(result, "secondary_factor"))

    def test_categories(self):
        L = B.code_list
        c6 = L("9221")
        cases = [
            ("", "", 100000),
            (L("317"), "", 104000),
            (L("317", "2860", "63630"), "", 130450),
            (L("63630", "2860", "317"), "", 130450),
            (L("", "3180", "", "", "", "", "319"), "", 104000),
            (L("V440"), "", 106000),
            (L("   V440"), "", 100000),
            (L("5"), "", 100000),
            (L(" 317"), "", 104000),
            (L("1400"), c6, 107000),
            (L("1400"), "", 100000),
            ("", c6, 100000),
            (L("1400"), L("   9221"), 100000),
            (L("1400"), L("", "", "", "", "", "9925"), 107000),
            (L("1399"), c6, 100000), (L("1770"), c6, 100000),
            (L("1769"), c6, 107000), (L("2280"), c6, 100000),
            (L("2387"), c6, 100000), (L("2281"), c6, 107000),
            (L("14000"), c6, 100000),
            (L("2860", "63630", "5853", "260", "3071", "3910", "5100", "9654"), "", 243160),
            (L("00999"), "", 100000), (L("01897"), "", 100000),
            (L("01000"), "", 107000), (L("01896"), "", 107000),
            (L("72999"), "", 100000), (L("73030"), "", 100000),
            (L("73000"), "", 109000), (L("73029"), "", 109000),
            (L("9669"), "", 100000), (L("9700"), "", 100000),
            (L("9670"), "", 111000), (L("9699"), "", 111000),
            (L("0200"), "", 107000), (L("00200"), "", 100000),
            (L("01 23"), "", 107000),
            (L("V4611"), "", 112000), (L("  V4611"), "", 100000),
            (L("25002"), "", 105000),
            (L("", "25002", "", "", "", "25093"), "", 105000),
            (L("3910", "25002", "2910"), "", 120050),
            (L("7854"), "", 110000),
        ]
        for codes, seconds, expected in cases:
            with self.subTest(codes=codes, seconds=seconds):
                self.assertEqual(self.factor(codes, seconds), expected)

    def test_c13_rounds_half_up(self):
        self.assertEqual((12345 * 110 + 50) // 100, 13580)

    def test_normalisation(self):
        for entry, normal in ((b"317    ", b"    317"), (b"3180   ", b"   3180"),
                              (b" 317   ", b"    317"), (b"   3180", b"   3180"),
                              (b"V440   ", b"V440   "), (b"   V440", b"   V440"),
                              (b"5      ", b"       "), (b"v440   ", b"   v440")):
            with self.subTest(entry=entry):
                self.assertEqual(R.normalise(entry), normal)

    def test_category_list_sizes(self):
        sizes = {c.label: (len(c.codes), len(c.ranges)) for c in T.CATEGORIES}
        self.assertEqual(sizes, {
            "C1": (5, 0), "C2": (5, 0), "C3": (5, 0), "C4": (16, 0), "C5": (18, 0),
            "C6": (12, 20), "C7": (20, 0), "C8": (3, 0), "C9": (5, 0), "C10": (25, 36),
            "C11": (6, 0), "C12": (9, 0), "C13": (2, 0), "C14": (9, 0), "C15": (14, 0),
            "C16": (2, 1), "C17": (3, 5)})
        self.assertEqual(len(T.CATEGORIES[5].second_codes), 10)
        self.assertEqual(len(T.EXCLUDED_GROUP_CODES), 35)


if __name__ == "__main__":
    unittest.main()
