"""`kvpay serve`'s POST /v1/sweep end to end: every point is the answer of
/v1/price for the claim with that value set, the whole answer is what
`kvpay explain --json --sweep` writes, and every refusal says what is
wrong."""

import json

from serve_support import OneServerTest, error_of, example, main, read, tool

JSON = {"Content-Type": "application/json"}


def claims():
    """The example claims by id, as JSON objects."""
    found = {}
    for line in read(example("claims.jsonl")).decode().splitlines():
        claim = json.loads(line)
        found[claim["id"]] = claim
    return found


class Sweep(OneServerTest):
    def sweep(self, body, headers=JSON, raw=None):
        data = raw if raw is not None else json.dumps(body).encode()
        return self.server.request("POST", "/v1/sweep", data, headers)

    # (claim, column, the sweep's keys, a figure that must change within the range)
    CASES = [
        ("outlier-3d", "day_count", {"from": 1, "to": 60}, "stay_payment"),  # the stay's factor steps
        ("factors-25d", "day_count", {"from": "18", "to": "30", "step": "2"}, "stay_payment"),
        ("outlier-3d", "charges", {"from": 16430.00, "to": "16440.00", "step": 0.01}, "return_code"),  # threshold
        ("factors-25d", "facility_ratio", {"from": 0, "to": 1, "step": 0.125}, "ratio_factor"),
        ("outlier-3d", "area_index", {"from": -1.5, "to": 1.5, "step": 0.25}, "area_index"),
        ("blend-2", "day_count", {"values": [5, "1", 30, 22]}, "blended_total_payment"),
        ("outlier-3d", "age", {"values": ["40", 70, "90"]}, "age_factor"),
    ]

    def test_every_point_is_the_claim_priced_with_that_value_set(self):
        examples = claims()
        conn = self.server.connection()
        for claim_id, column, keys, bending in self.CASES:
            with self.subTest(claim=claim_id, column=column, keys=keys):
                claim = examples[claim_id]
                status, _, body = self.sweep({"claim": claim, "column": column, **keys})
                self.assertEqual(status, 200, body)
                doc = json.loads(body)
                self.assertEqual(doc["column"], column)
                if "values" in keys:
                    self.assertEqual(list(doc["points"]), [str(v) for v in keys["values"]])
                for value, row in doc["points"].items():
                    status, _, alone = self.server.price(json.dumps({**claim, column: value}), conn)
                    self.assertEqual((status, row), (200, json.loads(alone)), value)
                self.assertGreater(len({json.dumps(r.get(bending)) for r in doc["points"].values()}), 1,
                                   "the range shows no change")
        conn.close()

    def test_the_answer_is_what_explain_writes_for_the_sweep(self):
        cases = [
            ("outlier-3d", {"column": "day_count", "from": 1, "to": 30, "step": 1}, "day_count=1..30:1"),
            ("outlier-3d", {"column": "charges", "from": "0.1", "to": "0.3", "step": "0.1"},
             "charges=0.1..0.3:0.1"),
            ("factors-25d", {"column": "facility_ratio", "from": 0.9, "to": 1.1, "step": 0.05},
             "facility_ratio=0.9..1.1:0.05"),
            ("outlier-3d", {"column": "region_factor", "values": [1.5, "1.000", 0.8]}, "region_factor=1.5,1.000,0.8"),
        ]
        examples = claims()
        for claim_id, keys, swept_range in cases:
            with self.subTest(sweep=swept_range):
                status, _, body = self.sweep({"claim": examples[claim_id], **keys})
                self.assertEqual(status, 200, body)
                self.assertEqual(body, tool("explain", "--json", "--id", claim_id, "--sweep", swept_range,
                                            example("claims.jsonl")))

    def test_a_claim_whose_swept_value_cannot_be_read_is_swept_all_the_same(self):
        claim = claims()["outlier-3d"]
        status, _, body = self.sweep({"claim": {**claim, "age": "4x"}, "column": "age", "values": [40, 70]})
        self.assertEqual(status, 200, body)
        self.assertEqual(body, self.sweep({"claim": claim, "column": "age", "values": [40, 70]})[2])

    def test_ten_thousand_points_at_most(self):
        claim = claims()["outlier-3d"]
        status, _, body = self.sweep({"claim": claim, "column": "charges", "from": "0.01", "to": "100.00",
                                      "step": "0.01"})
        self.assertEqual(status, 200)
        self.assertEqual(len(json.loads(body)["points"]), 10000)
        status, _, body = self.sweep({"claim": claim, "column": "charges", "from": "0.01", "to": "100.01",
                                      "step": "0.01"})
        self.assertEqual((status, error_of(body)), (422, ("10001 values; a sweep takes at most 10000", None)))

    def test_each_refusal_says_what_is_wrong(self):
        claim = claims()["outlier-3d"]
        day = {"claim": claim, "column": "day_count"}
        numeric = ("age, day_count, treatment_count, charges, facility_rate, region_factor, facility_ratio, "
                   "cost_ratio, area_index")
        cases = [
            # (body, status, error, field)
            ({**day, "from": 1, "to": 5, "step": 0}, 422, "STEP '0' must be above 0", "step"),
            ({**day, "from": 5, "to": 1}, 422, "FROM '5' is above TO '1'", "from"),
            ({**day, "from": "x", "to": 1}, 422, "FROM 'x' is not a decimal number", "from"),
            ({**day, "from": 1, "to": "1e3"}, 422, "TO '1e3' is not a decimal number", "to"),
            ({**day, "from": 1, "to": 2, "step": 0.5}, 422, "day_count: '1.5' must be a whole number", None),
            ({**day, "values": [3, "3.0"]}, 422, "day_count: '3.0' is given twice", "values"),
            ({**day, "values": []}, 422, "no values", "values"),
            ({**day, "values": [1, None]}, 422, "values: expected a list of numbers or strings", "values"),
            ({**day, "values": [1], "from": 1}, 422, "values: give values, or from and to, not both", "values"),
            ({**day, "from": 1}, 422, "to: missing", "to"),
            ({**day}, 422, "from: missing (or give values)", "from"),
            ({"claim": claim, "from": 1, "to": 2}, 422, "column: missing", "column"),
            ({"column": "day_count", "from": 1, "to": 2}, 422, "claim: missing", "claim"),
            ({**day, "claim": [], "from": 1, "to": 2}, 422, "claim: expected a JSON object", "claim"),
            ({**day, "column": 5, "from": 1, "to": 2}, 422, "column: expected a string", "column"),
            ({**day, "column": "claim_date", "from": 1, "to": 2}, 422,
             "column: claim_date holds a date; a sweep takes a numeric column: " + numeric, "column"),
            ({**day, "from": 1, "to": 2, "by": 1}, 422,
             "by: unknown key: a sweep takes claim, column, from, to, step or values", "by"),
            ({**day, "claim": {**claim, "age": "4x"}, "from": 1, "to": 2}, 422,
             "age: '4x' is not a decimal number", "age"),
        ]
        for body, status, error, field in cases:
            with self.subTest(body={k: v for k, v in body.items() if k != "claim"}):
                got, headers, answer = self.sweep(body)
                self.assertEqual(got, status, answer)
                self.assertEqual(headers.get("content-type"), "application/json")
                self.assertEqual(error_of(answer), (error, field))

    def test_refusals_of_the_request_itself(self):
        claim = json.dumps(claims()["outlier-3d"])
        cases = [
            ("POST", b"{", JSON, 400),
            ("POST", b"[1]", JSON, 400),
            ("POST", ('{"claim": %s, "column": "age", "column": "age", "values": [1]}' % claim).encode(), JSON,
             422),
            ("POST", b"day_count\n1\n", {"Content-Type": "text/csv"}, 415),
            ("POST", b"{" + b" " * (64 * 1024) + b"}", JSON, 413),
            ("GET", None, {}, 405),
        ]
        for method, data, headers, status in cases:
            with self.subTest(method=method, body=(data or b"")[:40]):
                got, _, answer = self.server.request(method, "/v1/sweep", data, headers)
                self.assertEqual(got, status, answer)
                self.assertTrue(error_of(answer)[0])

    def test_a_byte_order_mark_before_the_body_is_skipped(self):
        body = json.dumps({"claim": claims()["outlier-3d"], "column": "age", "values": [40]}).encode()
        plain = self.sweep(None, raw=body)
        self.assertEqual(self.sweep(None, raw=b"\xef\xbb\xbf" + body)[::2], plain[::2])
        self.assertEqual(plain[0], 200)


if __name__ == "__main__":
    main(__doc__)
