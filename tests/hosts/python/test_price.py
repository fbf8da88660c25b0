"""price() and call(): what the module reports for a claim."""
import concurrent.futures
import unittest
from decimal import Decimal

import kvpay
from claims import by_id, rows

OUTPUTS = [f for f in kvpay.FIELDS if f.direction != "input"]


class Price(unittest.TestCase):
    def test_calculated_claims_report_every_output_at_its_scale(self):
        for row in rows():
            out = kvpay.price(row)
            if not kvpay.RETURN_CODES[out["return_code"]].calculated:
                continue
            with self.subTest(claim=row["id"]):
                self.assertEqual(list(out)[:3], ["id", "return_code", "outcome"])
                self.assertEqual(out["outcome"], kvpay.outcome(out["return_code"]))
                self.assertEqual(out["calc_version"], kvpay.calc_version())
                for f in OUTPUTS:
                    value = out[f.column]
                    if f.kind == "text":
                        self.assertIsInstance(value, str)
                    else:
                        self.assertIsInstance(value, Decimal)
                        self.assertEqual(value.as_tuple().exponent, -f.decimals, f.column)

    def test_rejected_claims_report_their_code_and_version_only(self):
        expected = {"excluded": "53", "group-range": "54", "dates": "55", "no-days": "56",
                    "age-zero": "57", "blend-five": "58", "no-facility-rate": "59",
                    "too-large": "61"}
        for row_id, code in expected.items():
            with self.subTest(claim=row_id):
                out = kvpay.price(by_id(row_id))
                self.assertEqual(out, {"id": row_id, "return_code": code,
                                       "outcome": kvpay.RETURN_CODES[code].outcome,
                                       "calc_version": "C07.6"})

    def test_outlier_claim_reports_code_02_with_a_payment(self):
        out = kvpay.price(by_id("outlier"))
        self.assertEqual(out["return_code"], "02")
        self.assertGreater(out["outlier_payment"], 0)

    def test_price_is_encode_then_call(self):
        row = by_id("twelve-days")
        result, payment = kvpay.call(*kvpay.encode(row))
        self.assertEqual(kvpay.price(row), {"id": row["id"], **kvpay.decode(result, payment)})

    def test_no_id_no_id_key(self):
        row = dict(by_id("twelve-days"))
        del row["id"]
        self.assertNotIn("id", kvpay.price(row))


class Threads(unittest.TestCase):
    def test_claims_priced_on_many_threads_equal_claims_priced_one_by_one(self):
        claims = rows() * 50
        serial = [kvpay.price(c) for c in claims]
        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            self.assertEqual(list(pool.map(kvpay.price, claims)), serial)


class Call(unittest.TestCase):
    def test_records_of_the_wrong_size_are_refused(self):
        claim, provider, wage_index = kvpay.encode(by_id("twelve-days"))
        for args in [(claim[:-1], provider, wage_index), (claim, provider + b" ", wage_index),
                     (claim, provider, b"")]:
            with self.assertRaisesRegex(ValueError, "bytes, expected"):
                kvpay.call(*args)

    def test_a_rejected_call_writes_only_its_code_and_version(self):
        result, payment = kvpay.call(*kvpay.encode(by_id("excluded")))
        version = next(f for f in OUTPUTS if f.name == "calc_version")
        self.assertEqual(result[:2], b"53")
        self.assertEqual(result[version.offset:version.offset + version.width], b"C07.6")
        self.assertEqual(result[2:version.offset] + result[version.offset + version.width:],
                         b" " * (kvpay.RECORD_SIZES["result"] - 2 - version.width))
        self.assertEqual(payment, b" " * kvpay.RECORD_SIZES["payment"])

    def test_accepts_any_bytes_like_record(self):
        records = kvpay.encode(by_id("twelve-days"))
        self.assertEqual(kvpay.call(*map(bytearray, records)), kvpay.call(*records))


class Description(unittest.TestCase):
    def test_input_names_are_the_tools_columns(self):
        self.assertCountEqual(
            [f.column for f in kvpay.FIELDS if f.direction == "input"],
            ["claim_date", "status_code", "age", "group_code", "day_count", "outlier_indicator",
             "first_day_code", "treatment_count", "charges", "codes", "second_codes",
             "provider_effective_date", "region_code", "exclusion_indicator",
             "first_day_indicator", "blend_indicator", "facility_rate", "region_factor",
             "facility_ratio", "cost_ratio", "site_code", "wage_index_effective_date",
             "area_index"])

    def test_fields_lie_inside_their_records(self):
        for f in kvpay.FIELDS:
            self.assertLessEqual(f.offset + f.width, kvpay.RECORD_SIZES[f.record], f)

    def test_return_codes_are_documented(self):
        self.assertEqual(sorted(kvpay.RETURN_CODES),
                         ["00", "02", "53", "54", "55", "56", "57", "58", "59", "61"])
        self.assertIsNone(kvpay.outcome("99"))


if __name__ == "__main__":
    unittest.main()
