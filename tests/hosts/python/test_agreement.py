"""The module agrees with the examples' expected figures and with the
command-line tool: the same claims give the same figures, and the same values
are placed or refused."""
import datetime
import json
import os
import subprocess
import tempfile
import unittest
from decimal import Decimal

import kvpay
import test_encode
from claims import CLAIMS_CSV, by_id, rows

EXAMPLES = os.path.join(os.path.dirname(CLAIMS_CSV), os.pardir, os.pardir, "examples")
EXAMPLES_CSV = os.path.join(EXAMPLES, "claims.csv")
EXAMPLES_EXPECTED = os.path.join(EXAMPLES, "claims.expected.jsonl")


def tool_rows(tool, path, input_format, count):
    """The tool's JSON Lines output for the count claims at path."""
    p = subprocess.run([tool, "price", "--input-format", input_format, "--output-format",
                        "jsonl", "--quiet", path], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    lines = p.stdout.splitlines()
    if p.returncode not in (0, 1) or len(lines) != count:
        raise AssertionError("kvpay price gave %d rows for %d claims, exit status %d: %s"
                             % (len(lines), count, p.returncode, p.stderr))
    return [json.loads(line, parse_float=Decimal, parse_int=Decimal) for line in lines]


def module_row(fields):
    """What the module reports for fields, in the tool's terms: the outputs,
    or an error."""
    try:
        out = kvpay.price(fields)
    except (ValueError, TypeError) as e:
        return {"error": str(e)}
    out.setdefault("id", None)
    return out


def as_text(row):
    return {k: None if v is None else str(v) for k, v in row.items()}


class ExpectedFigures(unittest.TestCase):
    def test_example_claims_give_their_expected_figures(self):
        # Figures worked out independently of the library, in the tool's
        # JSON Lines form.
        if not os.path.exists(EXAMPLES_EXPECTED):
            self.skipTest("%s is not there yet" % EXAMPLES_EXPECTED)
        claims = rows(EXAMPLES_CSV)
        with open(EXAMPLES_EXPECTED) as f:
            expected = [json.loads(line, parse_float=Decimal, parse_int=Decimal) for line in f]
        self.assertEqual(len(expected), len(claims))
        for fields, row in zip(claims, expected):
            with self.subTest(claim=fields.get("id")):
                mine = module_row(fields)
                if "error" in row:
                    self.assertIn("error", mine)
                else:
                    self.assertEqual(as_text(mine), as_text(row))


class ToolAgreement(unittest.TestCase):
    def setUp(self):
        self.tool = os.environ.get("KVPAY_TOOL")
        if not self.tool:
            self.skipTest("KVPAY_TOOL is not set (the kvpay tool is not built)")

    def assert_same(self, fields, tool_row):
        mine = module_row(fields)
        if "error" in mine or "error" in tool_row:
            self.assertEqual(("error" in mine, "error" in tool_row), (True, True),
                             (mine.get("error"), tool_row.get("error")))
        else:
            self.assertEqual(as_text(mine), as_text(tool_row))

    def test_claim_files_give_the_tools_figures(self):
        for path in (CLAIMS_CSV, EXAMPLES_CSV):
            if not os.path.exists(path):
                continue
            claims = rows(path)
            theirs = tool_rows(self.tool, path, "csv", len(claims))
            for fields, tool_row in zip(claims, theirs):
                with self.subTest(path=os.path.basename(path), claim=fields.get("id")):
                    self.assert_same(fields, tool_row)

    def test_values_are_placed_and_refused_as_the_tool_does(self):
        # Each case of the conversion tests, put into a calculated claim.
        # Types that JSON has no word for (Decimal, date) are the module's own.
        base = by_id("twelve-days")
        cases = [(c, v) for c, v, _ in test_encode.PlacedValues.CASES +
                 test_encode.RefusedValues.CASES
                 if not isinstance(v, (Decimal, datetime.date))]
        claims = []
        for n, (column, value) in enumerate(cases):
            fields = dict(base, id="case-%d" % n)
            fields[column] = value
            claims.append(fields)
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
            for fields in claims:
                f.write(json.dumps(fields) + "\n")
        try:
            theirs = tool_rows(self.tool, f.name, "jsonl", len(claims))
        finally:
            os.unlink(f.name)
        for (column, value), fields, tool_row in zip(cases, claims, theirs):
            with self.subTest(column=column, value=value):
                self.assert_same(fields, tool_row)


if __name__ == "__main__":
    unittest.main()
