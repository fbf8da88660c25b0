"""The decimal text cases of tests/cases/decimal_text.csv, which the C++
tests read too: Python's own decimal reading agrees with each value and
scale, and the module places each text, and each Decimal, into its field as
the file says."""
import csv
import decimal
import os
import unittest

import kvpay

CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cases",
                     "decimal_text.csv")
INPUTS = {f.column: f for f in kvpay.FIELDS if f.direction == "input"}
RECORD_INDEX = {"claim": 0, "provider": 1, "wage_index": 2}
REFUSED_READINGS = ("not a decimal number", "too many digits")
# Room for every units of the file, so that nothing is rounded.
EXACT = decimal.Context(prec=60)


def cases():
    with open(CASES, newline="", encoding="ascii") as f:
        return list(csv.DictReader(f))


def placed(column, value):
    """The bytes of column's field after encoding {column: value}."""
    f = INPUTS[column]
    record = kvpay.encode({column: value})[RECORD_INDEX[f.record]]
    return record[f.offset:f.offset + f.width].decode("ascii")


class DecimalTextCases(unittest.TestCase):
    def test_the_file_has_cases_of_each_kind(self):
        rows = cases()
        self.assertTrue(any(r["placed"] for r in rows))
        self.assertTrue(any(r["refusal"] for r in rows))
        for kind in REFUSED_READINGS:
            self.assertTrue(any(r["units"] == kind for r in rows), kind)

    def test_values_and_scales_are_those_python_reads(self):
        for row in cases():
            if row["units"] in REFUSED_READINGS:
                continue
            with self.subTest(text=row["text"]):
                units, scale = int(row["units"]), int(row["scale"])
                value = decimal.Decimal(units).scaleb(-scale, EXACT)
                read = decimal.Decimal(row["text"])
                self.assertEqual(read, value)
                self.assertEqual(read.as_tuple().exponent, -scale)
                self.assertEqual(format(value, "f"), row["printed"])

    def test_texts_and_decimals_are_placed_as_the_file_says(self):
        for row in cases():
            values = [row["text"]]
            if row["units"] not in REFUSED_READINGS:
                values.append(decimal.Decimal(row["text"]))
            for value in values:
                with self.subTest(column=row["column"], value=value):
                    if row["placed"]:
                        self.assertEqual(placed(row["column"], value), row["placed"])
                        continue
                    with self.assertRaises(ValueError) as caught:
                        kvpay.encode({row["column"]: value})
                    message = str(caught.exception)
                    self.assertTrue(message.startswith(row["column"] + ": "), message)
                    self.assertTrue(message.endswith(" " + row["refusal"]), message)


if __name__ == "__main__":
    unittest.main()
