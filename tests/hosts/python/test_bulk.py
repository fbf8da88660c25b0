"""price_many() with its claims' text and results made in C (the _bulk
extension) gives what the same made in Python gives: the same text for the
formats library, the same dicts in the same key order, the same errors.

Skipped where the extension was not built for this Python, unless
KVPAY_BULK_REQUIRED is set (the run CTest makes with the Python it was
built for)."""
import os
import subprocess
import sys
import unittest
from decimal import Decimal

import kvpay
from claims import by_id, rows
from test_frame import GEN_CLAIMS
from test_many import outcome_of, variety

from kvpay import _many

if _many._bulk is None and os.environ.get("KVPAY_BULK_REQUIRED"):
    raise ImportError("kvpay._bulk was not built for this Python")


def pricer(in_c):
    return _many.Pricer(kvpay._formats_lib, kvpay._INPUTS, kvpay._OUTPUTS, kvpay.RETURN_CODES,
                        sum(kvpay.RECORD_SIZES[r] for r in ("claim", "provider", "wage_index")),
                        in_c=in_c)


def generated(count):
    """Generated claims as csv.DictReader gives them, some rows bad."""
    import csv
    text = subprocess.run([sys.executable, GEN_CLAIMS, "--rows", str(count), "--seed", "3",
                           "--bad-rows", "0.02"], capture_output=True, text=True,
                          check=True).stdout
    return [r for r in csv.DictReader(text.splitlines()) if None not in r]


def as_items(results):
    """Results with the order of their keys and the type of their values."""
    if isinstance(results, tuple):
        return results
    return [[(k, type(v), v) for k, v in r.items()] for r in results]


@unittest.skipIf(_many._bulk is None, "the _bulk extension is not built for this Python")
class InCAsInPython(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.in_c, cls.in_python = pricer(True), pricer(False)

    def assert_same(self, claims):
        for jobs in (1, 0):
            with self.subTest(jobs=jobs, claims=len(claims)):
                mine = outcome_of(lambda c: self.in_c.many(c, jobs), claims)
                theirs = outcome_of(lambda c: self.in_python.many(c, jobs), claims)
                self.assertEqual(as_items(mine), as_items(theirs))

    def test_every_kind_of_value_and_id_one_claim_at_a_time(self):
        base = by_id("twelve-days")
        extra = [dict(base, id=5), dict(base, id=Decimal("7.0")), dict(base, id=None),
                 dict(base, charges="1,000.00"), dict(base, codes='29"00'),
                 dict(base, status_code="0\n1"), dict(base, status_code="0\r1"),
                 dict(base, group_code="4\udc804"), dict(base, group_code="é"),
                 dict(base, agee="1"), {1: "x"}, dict(base, day_count=None)]
        for claim in variety() + extra:
            self.assert_same([claim])

    def test_many_claims_with_errors_across_batches(self):
        claims = generated(3000)
        good = [c for c in claims if not isinstance(outcome_of(kvpay.price, c), tuple)]
        self.assertGreater(len(claims), len(good))
        saved = _many._BATCH
        try:
            for batch, count in ((7, 300), (1000, len(claims))):
                _many._BATCH = batch
                self.assert_same(good[:count])
                # The first claim that cannot be priced, in its batch.
                self.assert_same(claims[:count])
        finally:
            _many._BATCH = saved

    def test_the_same_text_for_the_formats_library(self):
        claims = variety() + rows()
        text = [c for c in claims
                if not isinstance(outcome_of(lambda c: _many.Claims(kvpay._INPUTS).row(c), c),
                                  tuple)]
        self.assertEqual(self.in_c._claim_text(text, 0), self.in_python._claim_text(text, 0))


@unittest.skipIf(_many._bulk is None, "the _bulk extension is not built for this Python")
class DecimalFigures(unittest.TestCase):
    """price_frame's figures="decimal": the Decimals of figures in their
    smallest unit, made in C as in Python."""

    def test_every_scale_and_edge_as_in_python(self):
        try:
            import numpy as np
            import pandas as pd
        except ImportError:
            self.skipTest("this Python has no pandas")
        from kvpay import _priced

        units = np.array([0, 1, 9, 10, 61287, 5, -5, -61287, 10 ** 15, 2 ** 63 - 1, -2 ** 63,
                          1, 0], dtype=np.int64)
        missing = np.zeros(len(units), dtype=bool)
        missing[-2:] = True
        for scale in (0, 1, 2, 5, 18):
            with self.subTest(scale=scale):
                mine = _bulk_decimals(units, missing, scale)
                theirs = _priced._decimal_series(pd, units, missing, scale,
                                                 pd.RangeIndex(len(units))).tolist()
                self.assertEqual([(type(v), str(v)) for v in mine],
                                 [(type(v), str(v)) for v in theirs])
        with self.assertRaises(ValueError):
            _bulk_decimals(units, missing[:-1], 2)


@unittest.skipIf(_many._bulk is None, "the _bulk extension is not built for this Python")
class FrameText(unittest.TestCase):
    """price_frame's CSV text of a frame's columns, joined in C as in Python."""

    CASES = [
        (["id"], [["a", "", 'q"d', "x,y"]]),
        (["id"], [[]]),
        (["id", "age"], [[], []]),
        (["id", "age"], [["a", "b"], ["1", ""]]),
        (["id", "age", "codes"], [["a,1", "b"], ["", "7"], ["1;2", 'say "x"']]),
        (["id", "age"], [["line\nbreak", "cr\r"], ["é", "\udc80"]]),
        (["id", "age"], [["", ""], ["", ""]]),
    ]

    def test_the_same_bytes_as_in_python(self):
        from kvpay import _frame

        for names, columns in self.CASES:
            with self.subTest(names=names, columns=columns):
                mine = _many._bulk.frame_text(list(names), [list(c) for c in columns])
                theirs = _frame.joined_text(list(names), [list(c) for c in columns],
                                            len(columns[0]))
                self.assertEqual(mine, theirs)

    def test_what_is_no_column_of_str_is_refused(self):
        for names, columns, error in ((["id"], [[1]], TypeError), ([], [], ValueError),
                                      (["id", "age"], [["a"], []], ValueError)):
            with self.subTest(columns=columns):
                with self.assertRaises(error):
                    _many._bulk.frame_text(names, columns)


@unittest.skipIf(_many._bulk is None, "the _bulk extension is not built for this Python")
class RecordFigures(unittest.TestCase):
    """price_frame's reading of priced records: each digit field read in C
    as numpy reads it, a field of non-digits refused in the same words."""

    def read_both_ways(self, data):
        try:
            import pandas as pd
        except ImportError:
            self.skipTest("this Python has no pandas")
        from kvpay import _priced

        out = []
        for bulk in (_priced._bulk, None):
            saved, _priced._bulk = _priced._bulk, bulk
            try:
                out.append(outcome_of(lambda d: kvpay._typing.read_records(pd, d), data))
            finally:
                _priced._bulk = saved
        return out

    def test_the_same_columns_and_errors_as_numpy(self):
        claims = generated(500)
        text = "\n".join([",".join(claims[0])] + [",".join(c.values()) for c in claims]) + "\n"
        _, data = _many.price_buffer(kvpay._formats_lib, text.encode(), 0, 2)
        line = kvpay._typing._line
        total = next(f for f in kvpay.FIELDS if f.column == "total_payment")
        at = kvpay.RECORD_SIZES["result"] + total.offset + 3 * line
        for name, records in (("as priced", data),
                              ("a digit that is none", data[:at] + b"x" + data[at + 1:]),
                              ("a field half blank", data[:at] + b" " + data[at + 1:])):
            with self.subTest(name):
                mine, theirs = self.read_both_ways(records)
                if isinstance(theirs, tuple):
                    self.assertEqual(mine, theirs)
                    continue
                self.assertEqual(list(mine), list(theirs))
                for column in theirs:
                    self.assertEqual([None if v is None or v is pd_na() else v
                                      for v in list(mine[column])],
                                     [None if v is None or v is pd_na() else v
                                      for v in list(theirs[column])], column)


def pd_na():
    import pandas as pd
    return pd.NA


def _bulk_decimals(units, missing, scale):
    from kvpay import _priced
    return _many._bulk.decimals(units, missing, scale, _priced._CONTEXT.create_decimal)


class FirstCall(unittest.TestCase):
    def test_price_many_as_the_first_call_of_an_interpreter(self):
        code = ("import kvpay\n"
                "print([r['return_code'] for r in kvpay.price_many([{}, {'day_count': '3'}])])")
        p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        codes = [kvpay.price(c)["return_code"] for c in ({}, {"day_count": "3"})]
        self.assertEqual(p.stdout, repr(codes) + "\n")


if __name__ == "__main__":
    unittest.main()


class _Text(str):
    """A str of a subclass, whose characters are held apart from it."""


@unittest.skipIf(_many._bulk is None, "the _bulk extension is not built for this Python")
class FrameCells(unittest.TestCase):
    """price_frame's columns priced from each str in place give the frame
    that their CSV text gives, rows that cannot be read and values that
    are not ASCII (or have no UTF-8 at all) among them."""

    CASES = [
        ("ASCII", {}),
        ("not ASCII", {"id": "claim-\u00e9", "group_code": "\u00e94", "codes": "2900;\u20ac1"}),
        ("a lone surrogate", {"id": "c-\udcff", "status_code": "\udcff"}),
        ("str of a subclass", {"id": _Text("claim"), "day_count": _Text("3"),
                               "group_code": _Text("\u00e94")}),
    ]

    def test_columns_of_str_and_missing_values_give_the_same_text(self):
        try:
            import numpy as np
            import pandas as pd
        except ImportError:
            self.skipTest("this Python has no pandas")
        from unittest import mock

        from kvpay import _frame

        field = next(f for f in kvpay._INPUTS if f.column == "group_code")
        for values in (["424", None, np.nan, pd.NA, pd.NaT, "", "\u00e9"],
                       ["424", 5, None], ["424", 1.5], ["424", Decimal("1"), None], []):
            with self.subTest(values=values):
                column = pd.Series(values, dtype=object)
                out = []
                for bulk in (_many._bulk, None):
                    errors = _frame.RowErrors()
                    with mock.patch.object(_many, "_bulk", bulk):
                        text = _frame.column_text(pd, field, column, None, errors)
                    out.append((list(text), dict(errors)))
                self.assertEqual(out[0], out[1])

    def test_the_same_frame_as_the_csv_text(self):
        try:
            import pandas as pd
        except ImportError:
            self.skipTest("this Python has no pandas")
        from unittest import mock

        from kvpay import _frame

        claims = pd.DataFrame(generated(5000))
        in_c = _frame.FramePricer._records_in_c
        for name, values in self.CASES:
            frame = claims.copy()
            for column, value in values.items():
                frame.loc[frame.index % 7 == 3, column] = value
            taken = []

            def spied(pricer, *args):
                found = in_c(pricer, *args)
                taken.append(found is not None)
                return found

            for jobs in (None, 1):
                with self.subTest(name, jobs=jobs):
                    with mock.patch.object(_frame.FramePricer, "_records_in_c", spied):
                        mine = kvpay.price_frame(frame, jobs=jobs)
                    with mock.patch.object(_frame.FramePricer, "_records_in_c",
                                           return_value=None):
                        theirs = kvpay.price_frame(frame, jobs=jobs)
                    pd.testing.assert_frame_equal(mine, theirs)
                    self.assertTrue(mine["error"].notna().any())
                    self.assertEqual(taken[-1], name != "a lone surrogate")
