"""price_many() and price_file(): claims in bulk through the formats library,
equal to price() one by one and to the command-line tool; and what price()
does with arguments that are not claims and with ids."""
import concurrent.futures
import filecmp
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from decimal import Decimal

import kvpay
import test_encode
from claims import by_id, rows
from test_agreement import EXAMPLES

from kvpay import _many


def outcome_of(price, fields):
    """What price gives for fields: its result, or the type and message of
    what it raised."""
    try:
        return price(fields)
    except (TypeError, ValueError) as e:
        return (type(e), str(e))


def variety():
    """The host claims, and each value of the conversion tests in a
    calculated claim: placed, refused, of every type the module takes."""
    claims = rows()
    base = by_id("twelve-days")
    for n, (column, value, _) in enumerate(test_encode.PlacedValues.CASES +
                                           test_encode.RefusedValues.CASES):
        claims.append(dict(base, id="case-%d" % n, **{column: value}))
    return claims


class NotAClaim(unittest.TestCase):
    NOT_MAPPINGS = [[("age", 1)], None, "age=1", 5, ("age", 1), {("age", 1)}]

    def test_anything_but_a_mapping_is_a_type_error_saying_so(self):
        for fields in self.NOT_MAPPINGS:
            for name, call in (("price", kvpay.price), ("encode", kvpay.encode),
                               ("price_many", lambda f: kvpay.price_many([f]))):
                with self.subTest(call=name, fields=fields):
                    with self.assertRaisesRegex(TypeError, "mapping of column names"):
                        call(fields)

    def test_a_name_that_is_no_column_is_named_whatever_its_type(self):
        for key in ("daycount", ("age", 1), 7):
            with self.subTest(key=key):
                with self.assertRaisesRegex(ValueError, "^%s: not an input field"
                                            % str(key).replace("(", r"\(").replace(")", r"\)")):
                    kvpay.price({key: 1})


class Ids(unittest.TestCase):
    CASES = [
        # id given, id reported
        (5, "5"),
        (0, "0"),
        (-12, "-12"),
        (12345678901234567890, "12345678901234567890"),
        (Decimal("5.10"), "5.10"),
        ("5", "5"),
        (" claim 7, \"x\" ", " claim 7, \"x\" "),
        (None, None),
    ]

    def test_ids_come_back_as_text(self):
        for given, reported in self.CASES:
            for name, price in (("price", kvpay.price),
                                ("price_many", lambda f: kvpay.price_many([f])[0])):
                with self.subTest(call=name, id=given):
                    self.assertEqual(price(dict(by_id("twelve-days"), id=given))["id"], reported)

    def test_ids_of_other_types_are_refused(self):
        for given in (True, 1.5, ["a"], {"a": 1}):
            with self.subTest(id=given):
                with self.assertRaisesRegex(TypeError, "^id: "):
                    kvpay.price(dict(by_id("twelve-days"), id=given))

    def test_the_tool_reports_json_number_ids_the_same_way(self):
        tool = os.environ.get("KVPAY_TOOL")
        if not tool:
            self.skipTest("KVPAY_TOOL is not set (the kvpay tool is not built)")
        given = [g for g, _ in self.CASES if isinstance(g, (int, str))]
        lines = "".join(json.dumps(dict(by_id("twelve-days"), id=g)) + "\n" for g in given)
        run = subprocess.run([tool, "price", "--input-format", "jsonl", "--output-format",
                              "jsonl", "--quiet"], input=lines, capture_output=True, text=True)
        theirs = [json.loads(line)["id"] for line in run.stdout.splitlines()]
        ours = [kvpay.price(dict(by_id("twelve-days"), id=g))["id"] for g in given]
        self.assertEqual(ours, theirs)


class PriceMany(unittest.TestCase):
    def test_equal_to_price_one_by_one_at_any_number_of_threads(self):
        claims = [c for c in variety() if not isinstance(outcome_of(kvpay.price, c), tuple)]
        serial = [kvpay.price(c) for c in claims]
        for jobs in (1, 2, 0):
            with self.subTest(jobs=jobs):
                self.assertEqual(kvpay.price_many(claims, jobs=jobs), serial)

    def test_results_keep_the_order_of_price_across_batches(self):
        claims = [dict(c, id="%s-%d" % (c["id"], n))
                  for n, c in enumerate(rows() * 3)]
        serial = [kvpay.price(c) for c in claims]
        saved = _many._BATCH
        try:
            for batch in (1, 7, len(claims)):
                _many._BATCH = batch
                with self.subTest(batch=batch):
                    many = kvpay.price_many(iter(claims))
                    self.assertEqual([list(r.items()) for r in many],
                                     [list(r.items()) for r in serial])
        finally:
            _many._BATCH = saved

    def test_no_claims_no_results(self):
        self.assertEqual(kvpay.price_many([]), [])
        self.assertEqual(kvpay.price_many(iter(())), [])

    def test_a_claim_that_cannot_be_priced_raises_what_price_raises_with_its_place(self):
        good = rows()[:3]
        for claim in variety():
            single = outcome_of(kvpay.price, claim)
            if not isinstance(single, tuple):
                continue
            kind, message = single
            with self.subTest(claim=claim.get("id"), error=message):
                with self.assertRaises(kind) as caught:
                    kvpay.price_many(good + [claim] + good)
                self.assertEqual(str(caught.exception), "claim 3: " + message)

    def test_threads_pricing_at_once_get_their_own_results(self):
        claims = rows() * 20
        serial = [kvpay.price(c) for c in claims]
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = list(pool.map(lambda _: kvpay.price_many(claims, jobs=2), range(8)))
        for many in results:
            self.assertEqual(many, serial)


class PriceFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_the_examples_give_the_tools_bytes_in_every_format(self):
        # claims.expected.* are the tool's output for claims.* (checked by
        # the tool's own tests).
        for ext in ("csv", "jsonl", "dat"):
            with self.subTest(format=ext):
                out = self.path("out." + ext)
                self.assertEqual(kvpay.price_file(os.path.join(EXAMPLES, "claims." + ext), out), 0)
                self.assertTrue(filecmp.cmp(out, os.path.join(EXAMPLES, "claims.expected." + ext),
                                            shallow=False))

    def test_formats_given_and_rows_that_cannot_be_read(self):
        tool = os.environ.get("KVPAY_TOOL")
        if not tool:
            self.skipTest("KVPAY_TOOL is not set (the kvpay tool is not built)")
        bad = self.path("bad.txt")
        shutil.copyfile(os.path.join(EXAMPLES, "claims.csv"), bad)
        with open(bad, "a") as f:
            f.write("x1,notadate\n")
        for output_format in ("csv", "jsonl", "records"):
            with self.subTest(output_format=output_format):
                ours, theirs = self.path("ours"), self.path("theirs")
                status = kvpay.price_file(bad, ours, input_format="csv",
                                          output_format=output_format, jobs=2)
                run = subprocess.run([tool, "price", "--quiet", "--input-format", "csv",
                                      "--output-format", output_format, bad, "-o", theirs],
                                     capture_output=True)
                self.assertEqual((status, run.returncode), (1, 1))
                self.assertTrue(filecmp.cmp(ours, theirs, shallow=False))

    def test_the_programs_own_signal_handlers_stay(self):
        # After price_file, SIGINT is still Python's KeyboardInterrupt, not
        # the tool's handler that ends the process.
        script = ("import os, signal, sys, kvpay\n"
                  "kvpay.price_file(sys.argv[1], sys.argv[2])\n"
                  "try:\n"
                  "    os.kill(os.getpid(), signal.SIGINT)\n"
                  "    signal.pause()\n"
                  "except KeyboardInterrupt:\n"
                  "    print('KeyboardInterrupt')\n")
        run = subprocess.run([sys.executable, "-c", script, os.path.join(EXAMPLES, "claims.csv"),
                              self.path("out.csv")], capture_output=True, text=True, timeout=60)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "KeyboardInterrupt\n", ""))

    def test_what_cannot_be_priced_is_an_exception(self):
        header_only = self.path("unknown.csv")
        with open(header_only, "w") as f:
            f.write("id,daycount\nx,3\n")
        cases = [
            ((self.path("missing.csv"), self.path("o.csv")), {}, FileNotFoundError),
            ((header_only, self.path("o.csv")), {}, OSError),
            ((self.dir, self.path("o.csv")), {"input_format": "csv"}, OSError),
            ((header_only, self.path("o.csv")), {"input_format": "xml"}, ValueError),
            ((header_only, self.path("o.csv")), {"output_format": "CSV"}, ValueError),
        ]
        for args, options, kind in cases:
            with self.subTest(args=args, options=options):
                with self.assertRaises(kind):
                    kvpay.price_file(*args, **options)


if __name__ == "__main__":
    unittest.main()
