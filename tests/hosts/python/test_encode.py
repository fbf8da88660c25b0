"""Named fields to record bytes: the conversion rules shared with the tool."""
import datetime
import unittest
from decimal import Decimal

import kvpay

INPUTS = {f.column: f for f in kvpay.FIELDS if f.direction == "input"}
RECORD_INDEX = {"claim": 0, "provider": 1, "wage_index": 2}


def placed(column, value):
    """The bytes of column's field after encoding {column: value}."""
    f = INPUTS[column]
    record = kvpay.encode({column: value})[RECORD_INDEX[f.record]]
    return record[f.offset:f.offset + f.width].decode("ascii")


class PlacedValues(unittest.TestCase):
    CASES = [
        # column, value, bytes in the field
        ("charges", "20000.00", "002000000"),
        ("charges", "20000", "002000000"),
        ("charges", ".25", "000000025"),
        ("charges", "7.", "000000700"),
        ("charges", " 12.5\t", "000001250"),
        ("charges", "12.500", "000001250"),  # decimals beyond the field's, all zeros
        ("charges", "9999999.99", "999999999"),
        ("charges", "0009999999.99", "999999999"),  # leading zeros do not count
        ("charges", Decimal("1.5"), "000000150"),
        ("charges", Decimal("1E+3"), "000100000"),
        ("charges", 7, "000000700"),
        ("age", 65, "065"),
        ("age", "65", "065"),
        ("facility_ratio", "0.85", "08500"),
        ("area_index", "1.0234", "010234"),
        ("area_index", "-1.0234", "01023t"),  # 4 negative is 't'
        ("area_index", "-0.9870", "00987p"),  # 0 negative is 'p'
        ("area_index", "-99.9999", "99999y"),
        ("area_index", "-0.0000", "000000"),  # no negative zero
        ("area_index", Decimal("-0.0001"), "00000q"),
        ("claim_date", "20240301", "20240301"),
        ("claim_date", "2024-03-01", "20240301"),
        ("claim_date", "2024-02-29", "20240229"),
        ("claim_date", datetime.date(2024, 3, 1), "20240301"),
        ("provider_effective_date", "2000-02-29", "20000229"),
        ("status_code", "1", "1 "),
        ("site_code", " A", " A "),  # text is placed as given
        ("codes", "2900;30789", "2900   30789  " + " " * 42),
        ("codes", " 2900 ; 30789 ", "2900   30789  " + " " * 42),
        ("codes", ["2900", "30789"], "2900   30789  " + " " * 42),
        ("codes", ["", "30789"], "       30789  " + " " * 42),  # an empty code keeps its entry
        ("codes", ";".join(["1234567"] * 8) + ";;", "1234567" * 8),  # trailing empties
        ("codes", "", " " * 56),
        ("codes", [], " " * 56),
        ("second_codes", "29011", "29011  " + " " * 35),
    ]

    def test_values_are_placed_as_the_tool_places_them(self):
        for column, value, expected in self.CASES:
            with self.subTest(column=column, value=value):
                self.assertEqual(placed(column, value), expected)

    def test_left_out_none_and_empty_give_blanks(self):
        claim, provider, wage_index = kvpay.encode({})
        self.assertEqual((claim, provider, wage_index),
                         tuple(b" " * kvpay.RECORD_SIZES[r]
                               for r in ("claim", "provider", "wage_index")))
        for column in ("day_count", "area_index", "claim_date", "group_code", "codes"):
            for value in (None, ""):
                with self.subTest(column=column, value=value):
                    self.assertEqual(placed(column, value), " " * INPUTS[column].width)
        self.assertEqual(placed("day_count", " \t"), "     ")

    def test_id_is_not_placed(self):
        self.assertEqual(kvpay.encode({"id": "claim 7"}), kvpay.encode({}))


class RefusedValues(unittest.TestCase):
    CASES = [
        # column, value, part of the message after "column: "
        ("charges", "20000.001", "more than 2 decimals"),
        ("charges", "10000000", "too large"),
        ("charges", "-1.00", "negative; the field is unsigned"),
        ("age", "-0", "negative; the field is unsigned"),
        ("age", "1000", "too large"),
        ("age", "1.5", "must be a whole number"),
        ("area_index", "100", "too large"),
        ("area_index", "1.00001", "more than 4 decimals"),
        ("charges", "+5", "not a decimal number"),
        ("charges", "1e3", "not a decimal number"),
        ("charges", "1,000", "not a decimal number"),
        ("charges", ".", "not a decimal number"),
        ("charges", "-", "not a decimal number"),
        ("charges", "1.2.3", "not a decimal number"),
        ("charges", "\u0661\u0662", "not a decimal number"),  # digits, but not ASCII
        ("charges", Decimal("NaN"), "not a decimal number"),
        ("claim_date", "2024/03/01", "not a date"),
        ("claim_date", "240301", "not a date"),
        ("claim_date", "20230229", "not a date"),
        ("claim_date", "2024-13-01", "not a date"),
        ("claim_date", " 20240301", "not a date"),
        ("status_code", "301", "longer than 2 characters"),
        ("site_code", "\u00e9", "not printable ASCII"),
        ("site_code", "A\tB", "not printable ASCII"),
        ("site_code", "\ud800", "not printable ASCII"),  # a lone surrogate
        ("codes", ";".join(["2900"] * 9), "9 codes; at most 8"),
        ("codes", "12345678", "longer than 7 characters"),
        ("codes", ["29;00"], "holds a ';'"),
        ("second_codes", ["1"] * 7, "7 codes; at most 6"),
    ]

    def test_refusals_name_the_field(self):
        for column, value, reason in self.CASES:
            with self.subTest(column=column, value=value):
                with self.assertRaises(ValueError) as caught:
                    kvpay.encode({column: value})
                message = str(caught.exception)
                self.assertTrue(message.startswith(column + ": "), message)
                self.assertIn(reason, message)

    def test_wrong_types_are_refused(self):
        for column, value in [("charges", 1.5), ("age", True), ("group_code", 424),
                              ("codes", 2900), ("codes", [2900]), ("status_code", ["01"])]:
            with self.subTest(column=column, value=value):
                with self.assertRaisesRegex(TypeError, "^%s: " % column):
                    kvpay.encode({column: value})

    def test_unknown_names_are_refused(self):
        with self.assertRaisesRegex(ValueError, "^daycount: not an input field"):
            kvpay.encode({"daycount": 5})
        with self.assertRaisesRegex(ValueError, "^blended_total_payment: not an input field"):
            kvpay.encode({"blended_total_payment": "1.00"})


if __name__ == "__main__":
    unittest.main()
