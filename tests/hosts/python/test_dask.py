"""kvpay.dask.price(): a Dask DataFrame of generated claims priced on a
local cluster of worker processes equal to the command-line tool row for
row; its options checked before anything runs.

Skipped where this Python has no Dask, unless KVPAY_DASK_REQUIRED is set
(the run CTest makes with the Python that has it)."""
import os
import subprocess
import sys
import tempfile
import unittest

import kvpay
from decimal import Decimal

from test_frame import FIGURES, TOOL, frame_rows, generated_claims, tool_rows

try:
    import dask.dataframe as dd
    import distributed
    import pandas as pd
except ImportError:
    if os.environ.get("KVPAY_DASK_REQUIRED"):
        raise
    dd = None

PARTITIONS = 16
# A guard against a hang only: a cluster that does not answer within it has failed.
HANG = 300


@unittest.skipIf(dd is None, "this Python has no Dask")
class OnALocalCluster(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not TOOL:
            raise unittest.SkipTest("the kvpay tool is not built")
        cls.folder = tempfile.TemporaryDirectory()
        cls.claims = generated_claims(cls.folder.name, rows=8000)
        cls.cluster = distributed.LocalCluster(
            n_workers=4, threads_per_worker=1, processes=True, host="127.0.0.1",
            dashboard_address=None, worker_dashboard_address=None, timeout=HANG)
        cls.client = distributed.Client(cls.cluster, timeout=HANG)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()
        cls.folder.cleanup()

    def claims_frame(self):
        frame = dd.from_pandas(pd.read_csv(self.claims, dtype=str), npartitions=PARTITIONS)
        self.assertEqual(frame.npartitions, PARTITIONS)
        return frame

    def computed(self, priced):
        return self.client.compute(priced).result(timeout=HANG)

    @staticmethod
    def as_decimals(frame):
        """A frame of scaled figures with each figure as its Decimal."""
        frame = frame.astype(object)
        for name in frame.columns.intersection(list(FIGURES)):
            frame[name] = [None if pd.isna(v) else Decimal(v).scaleb(-FIGURES[name])
                           for v in frame[name]]
        return frame

    def test_every_row_is_the_tools_on_four_processes(self):
        expected = tool_rows(self.claims)
        self.assertTrue(any(r["error"] for r in expected))
        for choice in ({}, {"figures": "scaled", "jobs": 1},
                       {"keep": "age", "columns": "id,return_code,total_payment"}):
            with self.subTest(**choice):
                priced = kvpay.dask.price(self.claims_frame(), **choice)
                frame = self.computed(priced)
                if choice.get("figures") == "scaled":
                    self.assertEqual({str(t) for n, t in frame.dtypes.items() if n in FIGURES},
                                     {"Int64"})
                    frame = self.as_decimals(frame)
                # Every partition ran in a worker process of the cluster.
                self.assertEqual(len(self.client.scheduler_info()["workers"]), 4)
                self.assertEqual(list(frame.index), list(range(len(expected))))
                if choice:
                    options = [("--" + k, v) for k, v in choice.items() if k in ("keep", "columns")]
                    wanted = tool_rows(self.claims, *[x for pair in options for x in pair])
                else:
                    wanted = expected
                self.maxDiff = 2000
                self.assertEqual(frame_rows(frame), wanted)

    def test_the_meta_is_what_price_frame_gives(self):
        frame = self.claims_frame()
        for figures in ("decimal", "scaled", "float"):
            with self.subTest(figures=figures):
                priced = kvpay.dask.price(frame, figures=figures)
                whole = kvpay.price_frame(frame.partitions[0].compute(), figures=figures)
                pd.testing.assert_series_equal(priced.dtypes, whole.dtypes)


@unittest.skipIf(dd is None, "this Python has no Dask")
class Refused(unittest.TestCase):
    """What price_frame() refuses is refused when the graph is built, before
    any partition is priced."""

    def test_options_and_columns_are_checked_at_once(self):
        claims = pd.DataFrame({"age": ["70"], "charges": [1.5]})
        frame = dd.from_pandas(claims, npartitions=1)
        for error, options in ((TypeError, {}), (ValueError, {"keep": "agee", "floats": 2}),
                               (ValueError, {"figures": "text", "floats": 2})):
            with self.subTest(**options):
                with self.assertRaises(error):
                    kvpay.dask.price(frame, **options)
        self.assertEqual(len(kvpay.dask.price(frame, floats=2).compute()), 1)

    def test_anything_but_a_dask_frame_is_refused(self):
        with self.assertRaisesRegex(TypeError, "expected a dask DataFrame, not DataFrame"):
            kvpay.dask.price(pd.DataFrame({"age": ["70"]}))


class WithoutDask(unittest.TestCase):
    def test_kvpay_dask_says_dask_is_needed_and_the_rest_works(self):
        code = ("import sys; sys.modules['dask'] = None\n"
                "import kvpay\n"
                "try:\n"
                "    kvpay.dask.price(None)\n"
                "except ImportError as e:\n"
                "    print(e)\n"
                "print(kvpay.price({})['return_code'])\n")
        p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        lines = p.stdout.splitlines()
        self.assertRegex(lines[0], "^kvpay: kvpay.dask needs Dask, which this Python lacks .*"
                                   "the rest of kvpay works without it$")
        self.assertEqual(lines[1], kvpay.price({})["return_code"])

    def test_importing_kvpay_imports_no_dask(self):
        code = "import sys, kvpay; print('dask' in sys.modules)"
        p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
        self.assertEqual(p.stdout, "False\n", p.stderr)


if __name__ == "__main__":
    unittest.main()
