"""price_frame() and read_priced(): DataFrames of claims priced equal to the
command-line tool field for field, in every dtype of figures, from every
dtype of values; floats refused unless rounded; NA in, NA out.

Skipped where this Python has no pandas, unless KVPAY_PANDAS_REQUIRED is
set (the run CTest makes with the Python that has it)."""
import csv
import os
import re
import subprocess
import sys
import tempfile
import unittest
from decimal import Decimal

import kvpay
from test_agreement import EXAMPLES_CSV

try:
    import numpy as np
    import pandas as pd
except ImportError:
    if os.environ.get("KVPAY_PANDAS_REQUIRED"):
        raise
    pd = None

TOOL = os.environ.get("KVPAY_TOOL")
GEN_CLAIMS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                          "tools", "gen_claims.py")
FIGURES = {f.column: f.decimals for f in kvpay.FIELDS
           if f.direction != "input" and f.kind in ("digits", "signed_digits")}


def read_text(path):
    """The claims of a CSV file as a frame of str, NA for blank."""
    return pd.read_csv(path, dtype=str)


def run_tool(*args):
    p = subprocess.run([TOOL, "price", "--quiet", *args], capture_output=True, text=True)
    if p.returncode not in (0, 1):
        raise AssertionError("kvpay price %s: exit status %d: %s" % (args, p.returncode, p.stderr))
    return p


def tool_rows(path, *options):
    """The tool's CSV output for the claims at path, as dicts of str."""
    return list(csv.DictReader(run_tool(*options, path).stdout.splitlines()))


def cell_text(value):
    """A frame's cell as the tool's CSV writes it."""
    if value is None or value is pd.NA or (isinstance(value, float) and np.isnan(value)):
        return ""
    return format(value, "f") if isinstance(value, Decimal) else str(value)


def frame_rows(frame):
    return [{k: cell_text(v) for k, v in row.items()}
            for row in frame.astype(object).to_dict("records")]


def generated_claims(folder, rows=3000):
    """A CSV file of generated claims, 1% of them rows that cannot be read:
    those whose fields a frame can hold (a bad number, not a wrong count of
    fields, which no frame has)."""
    p = subprocess.run([sys.executable, GEN_CLAIMS, "--rows", str(rows), "--seed", "7",
                        "--bad-rows", "0.01"], capture_output=True, text=True, check=True)
    lines = list(csv.reader(p.stdout.splitlines()))
    path = os.path.join(folder, "generated.csv")
    with open(path, "w", newline="") as f:
        csv.writer(f, lineterminator="\n").writerows(r for r in lines if len(r) == len(lines[0]))
    return path


@unittest.skipIf(pd is None, "this Python has no pandas")
class AgreesWithTheTool(unittest.TestCase):
    def setUp(self):
        if not TOOL:
            self.skipTest("the kvpay tool is not built")
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def assert_as_tool(self, path, *options, **choice):
        expected = tool_rows(path, *options)
        for jobs in (None, 1):
            with self.subTest(jobs=jobs, options=options):
                frame = kvpay.price_frame(read_text(path), jobs=jobs, **choice)
                self.assertEqual(frame_rows(frame), expected)
        return expected

    def test_examples_field_for_field(self):
        self.assert_as_tool(EXAMPLES_CSV)

    def test_generated_claims_with_bad_rows_field_for_field(self):
        expected = self.assert_as_tool(generated_claims(self.folder.name))
        codes = {r["return_code"] for r in expected}
        self.assertTrue({"00", "02"} < codes and any(r["error"] for r in expected))

    def test_kept_and_chosen_columns_as_the_tool_chooses_them(self):
        # Names as one comma-separated str or as a list.
        for keep, columns in (("age,area_index", "return_code,total_payment,id"),
                              ("all", None), (None, ["error", "outcome"]),
                              (["charges", "blend_indicator"], "id,blend_indicator")):
            options = [o for name, v in (("--keep", keep), ("--columns", columns)) if v
                       for o in (name, v if isinstance(v, str) else ",".join(v))]
            with self.subTest(keep=keep, columns=columns):
                self.assert_as_tool(EXAMPLES_CSV, *options, keep=keep, columns=columns)

    def test_names_keep_and_columns_cannot_take_are_refused_in_the_tools_words(self):
        for option, value in (("keep", "agee,id"), ("columns", "return_code,totl,return_code")):
            with self.subTest(option=option):
                p = subprocess.run([TOOL, "price", "--" + option, value, EXAMPLES_CSV],
                                   capture_output=True, text=True)
                reason = p.stderr.splitlines()[0].split(": ", 2)[2]
                with self.assertRaises(ValueError) as caught:
                    kvpay.price_frame(read_text(EXAMPLES_CSV), **{option: value})
                self.assertEqual(str(caught.exception), "%s: %s" % (option, reason))

    def test_read_priced_reads_every_format_as_price_frame_gives_it(self):
        claims = generated_claims(self.folder.name, rows=500)
        for figures in ("decimal", "scaled", "float"):
            priced = kvpay.price_frame(read_text(claims), figures=figures)
            for extension in ("csv", "tsv", "jsonl", "dat"):
                output = os.path.join(self.folder.name, "priced." + extension)
                run_tool(claims, "-o", output)
                with self.subTest(figures=figures, file=extension):
                    frame = kvpay.read_priced(output, figures=figures)
                    expected = priced
                    if extension == "dat":
                        # Records carry no id nor error, and nothing for a
                        # row that could not be read.
                        expected = priced.drop(columns=["id", "error"])
                        expected[priced["error"].notna()] = None
                    pd.testing.assert_frame_equal(frame, expected)

    def test_read_priced_reads_json_lines_of_chosen_columns_as_their_csv(self):
        # No row of the last has both error and outcome: JSON Lines leaves
        # their order open, and the frame has them in the default order.
        for options, same_order in (([], True),
                                    (["--keep", "age", "--columns", "total_payment,id,return_code"],
                                     True),
                                    (["--columns", "error,outcome,calc_version"], False)):
            frames = []
            for extension in ("csv", "jsonl"):
                output = os.path.join(self.folder.name, "chosen." + extension)
                run_tool(*options, generated_claims(self.folder.name, rows=300), "-o", output)
                frames.append(kvpay.read_priced(output))
            csv_frame, jsonl_frame = frames
            with self.subTest(options=options):
                if not same_order:
                    self.assertEqual(list(jsonl_frame.columns),
                                     ["outcome", "error", "calc_version"])
                    jsonl_frame = jsonl_frame[list(csv_frame.columns)]
                pd.testing.assert_frame_equal(jsonl_frame, csv_frame)

    def test_read_priced_refuses_figures_the_tool_does_not_write(self):
        output = os.path.join(self.folder.name, "priced.csv")
        run_tool(EXAMPLES_CSV, "-o", output)
        with open(output) as f:
            text = f.read()
        for wrong in ("708.1", "708.160", "70816", "7O8.16", "+708.16"):
            with self.subTest(wrong=wrong):
                with open(output, "w") as f:
                    f.write(text.replace(",708.16,", ",%s," % wrong, 1))
                with self.assertRaisesRegex(ValueError, "^total_payment: '%s' is not a decimal "
                                            "with 2 decimals" % re.escape(wrong)):
                    kvpay.read_priced(output)
        records = os.path.join(self.folder.name, "priced.dat")
        run_tool(EXAMPLES_CSV, "-o", records)
        with open(records, "rb") as f:
            lines = f.read().split(b"\n")
        not_digits = lines[0][:62] + b"00007O816" + lines[0][71:]
        for name, data in (("a digit that is no digit", not_digits),
                           ("a line cut short", lines[0][:-1])):
            with self.subTest(name):
                with open(records, "wb") as f:
                    f.write(b"\n".join([data] + lines[1:]))
                with self.assertRaisesRegex(ValueError, "^kvpay: .*priced.dat: "):
                    kvpay.read_priced(records)

    def test_read_priced_keeps_kept_columns_as_text(self):
        output = os.path.join(self.folder.name, "kept.jsonl")
        run_tool("--keep", "age,charges", EXAMPLES_CSV, "-o", output)
        frame = kvpay.read_priced(output)
        self.assertEqual(list(frame.columns[:3]), ["id", "age", "charges"])
        self.assertEqual(frame["age"].iloc[0], "40")
        self.assertEqual(frame["charges"].iloc[0], "0.00")


@unittest.skipIf(pd is None, "this Python has no pandas")
class Figures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        claims = read_text(EXAMPLES_CSV)
        cls.priced = {f: kvpay.price_frame(claims, figures=f)
                      for f in ("decimal", "scaled", "float")}

    def test_every_mode_has_the_same_figures_and_the_same_na(self):
        decimal_figures = self.priced["decimal"]
        for mode, convert in (("scaled", lambda d, s: int(d.scaleb(s))),
                              ("float", lambda d, s: float(d))):
            frame = self.priced[mode]
            for column, scale in FIGURES.items():
                with self.subTest(mode=mode, column=column):
                    self.assertEqual(frame[column].dtype,
                                     "Int64" if mode == "scaled" else "float64")
                    pd.testing.assert_series_equal(frame[column].isna(),
                                                   decimal_figures[column].isna())
                    present = decimal_figures[column].notna()
                    self.assertEqual(list(frame[column][present]),
                                     [convert(d, scale) for d in decimal_figures[column][present]])
            self.assertEqual(frame.attrs["kvpay_scales"], FIGURES)

    def test_decimal_figures_are_decimals_at_their_fields_scale(self):
        frame = self.priced["decimal"]
        for column, scale in FIGURES.items():
            with self.subTest(column=column):
                for value in frame[column].dropna():
                    self.assertIsInstance(value, Decimal)
                    self.assertEqual(value.as_tuple().exponent, -scale)

    def test_rejected_claims_have_na_figures_and_keep_their_code(self):
        frame = self.priced["scaled"]
        rejected = frame[~frame["return_code"].isin(["00", "02"])]
        self.assertGreater(len(rejected), 0)
        self.assertTrue(rejected[list(FIGURES)].isna().all().all())
        self.assertTrue(rejected["calc_version"].notna().all())

    def test_an_unknown_mode_is_refused(self):
        with self.assertRaisesRegex(ValueError, "figures: 'cents'"):
            kvpay.price_frame(read_text(EXAMPLES_CSV), figures="cents")


@unittest.skipIf(pd is None, "this Python has no pandas")
class Values(unittest.TestCase):
    """Each dtype a column may have gives the claims its text gives."""

    @classmethod
    def setUpClass(cls):
        cls.text = read_text(EXAMPLES_CSV)
        cls.expected = kvpay.price_frame(cls.text)

    def as_dates(self, column):
        return pd.to_datetime(column.str.replace("-", "", regex=False), format="%Y%m%d")

    CASES = [
        ("integers with NA", "age", lambda self, c: c.astype("Int64")),
        ("int64", "day_count", lambda self, c: c.fillna("0").astype("int64")),
        ("Decimals", "charges", lambda self, c: c.map(Decimal, na_action="ignore")),
        ("ints and Decimals mixed", "facility_rate",
         lambda self, c: pd.Series([None if pd.isna(v) else int(Decimal(v))
                                    if Decimal(v) == int(Decimal(v)) else Decimal(v) for v in c],
                                   dtype=object)),
        ("datetime64", "claim_date", as_dates),
        ("dates", "provider_effective_date", lambda self, c: self.as_dates(c).dt.date),
        ("lists of codes", "codes",
         lambda self, c: c.map(lambda v: v.split(";"), na_action="ignore")),
        ("pandas strings", "group_code", lambda self, c: c.astype("string")),
        ("categories", "status_code", lambda self, c: c.astype("category")),
        ("integer ids", "id", lambda self, c: pd.Series(range(len(c)))),
    ]

    def test_each_dtype_gives_what_its_text_gives(self):
        for what, column, convert in self.CASES:
            with self.subTest(what, column=column):
                frame = self.text.copy()
                frame[column] = convert(self, frame[column])
                expected = self.expected
                if column == "id":
                    expected = expected.assign(id=[str(n) for n in range(len(frame))])
                elif column == "day_count":
                    # NA had to become a number in an int64 column.
                    frame_text = self.text.assign(day_count=self.text["day_count"].fillna("0"))
                    expected = kvpay.price_frame(frame_text)
                pd.testing.assert_frame_equal(kvpay.price_frame(frame), expected)

    def test_na_of_every_kind_is_blank(self):
        blanks = [None, pd.NA, np.nan, ""]
        frame = pd.DataFrame({"id": ["a", "b", "c", "d"], "day_count": blanks,
                              "charges": pd.array([None] * 4, dtype="Int64"),
                              "claim_date": pd.to_datetime([None] * 4)})
        out = kvpay.price_frame(frame)
        self.assertEqual(list(out["return_code"]), [kvpay.price({})["return_code"]] * 4)
        self.assertTrue(out[list(FIGURES)].isna().all().all())
        self.assertTrue(out["error"].isna().all())

    def test_a_frame_of_one_column_or_none_gives_a_row_for_each_row(self):
        # A row of one empty field, or of none, is an empty line in CSV.
        empty = kvpay.price({})
        for frame in (pd.DataFrame({"age": [None, "", "  "]}), pd.DataFrame(index=range(3)),
                      pd.DataFrame({"id": ["", "a", None]})):
            with self.subTest(columns=list(frame.columns)):
                out = kvpay.price_frame(frame)
                self.assertEqual(len(out), 3)
                self.assertEqual(list(out["return_code"]), [empty["return_code"]] * 3)

    def test_text_that_needs_quotes_is_the_claims_own(self):
        frame = self.text.iloc[:4].assign(id=['a,b', 'say "x"', "line\nbreak", "cr\rhere"])
        out = kvpay.price_frame(frame)
        self.assertEqual(list(out["id"]), list(frame["id"]))
        pd.testing.assert_frame_equal(out.drop(columns="id"),
                                      self.expected.iloc[:4].drop(columns="id"))

    def test_the_output_keeps_the_frames_index_and_order(self):
        frame = self.text.set_axis(range(100, 100 + len(self.text))[::-1])
        out = kvpay.price_frame(frame)
        self.assertTrue(out.index.equals(frame.index))
        self.assertEqual(list(out["id"]), list(frame["id"]))

    def test_kept_columns_are_the_frames_own_values(self):
        frame = self.text.assign(age=self.text["age"].astype("Int64"))
        out = kvpay.price_frame(frame, keep="age,area_index")
        self.assertEqual(list(out.columns[:3]), ["id", "age", "input_area_index"])
        pd.testing.assert_series_equal(out["age"], frame["age"])
        self.assertEqual(list(out["input_area_index"]), list(frame["area_index"]))

    def test_an_empty_frame_gives_an_empty_frame_of_the_columns(self):
        out = kvpay.price_frame(self.text.iloc[:0])
        self.assertEqual(len(out), 0)
        self.assertEqual(list(out.columns), list(self.expected.columns))


@unittest.skipIf(pd is None, "this Python has no pandas")
class Refused(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.text = read_text(EXAMPLES_CSV).iloc[:6].copy()

    def test_a_float_column_is_refused_saying_how_to_round_it(self):
        frame = self.text.assign(charges=[0.0, 1.5, 2.675, np.nan, 4.0, 5.25])
        with self.assertRaisesRegex(TypeError,
                                    r"charges: a float column .*floats=\{'charges': N\}"):
            kvpay.price_frame(frame)

    def test_floats_rounded_as_asked_give_what_the_rounded_text_gives(self):
        floats = [0.0, 1.5, 2.675, np.nan, -0.125, 1e-7]
        rounded = ["0.00", "1.50", "2.68", None, "-0.13", "0.00"]
        for option in (2, {"charges": 2}):
            with self.subTest(floats=option):
                out = kvpay.price_frame(self.text.assign(charges=floats), floats=option)
                expected = kvpay.price_frame(self.text.assign(charges=rounded))
                pd.testing.assert_frame_equal(out, expected)

    def test_floats_for_one_column_leave_the_others_refused(self):
        frame = self.text.assign(charges=[1.0] * 6, facility_rate=[2.0] * 6)
        with self.assertRaisesRegex(TypeError, "^facility_rate: a float column"):
            kvpay.price_frame(frame, floats={"charges": 2})

    def test_an_infinite_float_is_a_row_error(self):
        out = kvpay.price_frame(self.text.assign(charges=[1.0, np.inf, 1, 1, 1, 1.0]), floats=2)
        self.assertEqual(out["error"].iloc[1], "charges: inf is not a number")
        self.assertTrue(out.drop(columns=["id", "error"]).iloc[1].isna().all())
        self.assertTrue(out["error"].drop(index=1).isna().all())

    def test_bad_floats_options_are_refused(self):
        for option, message in ((-1, "floats: decimals"), (1.5, "floats: decimals"),
                                ({"charge": 2}, "floats: the frame has no column 'charge'")):
            with self.subTest(floats=option):
                with self.assertRaisesRegex(ValueError, message):
                    kvpay.price_frame(self.text, floats=option)

    def test_column_dtypes_that_hold_no_claim_values_are_refused(self):
        cases = [("status_code", lambda c: pd.Series([1] * 6), "a column of integers"),
                 ("exclusion_indicator", lambda c: pd.Series([True] * 6), "bools"),
                 ("charges", lambda c: pd.to_datetime(["2024-01-01"] * 6), "is no date"),
                 ("charges", lambda c: pd.to_timedelta([1] * 6, unit="D"), "timedelta")]
        for column, convert, message in cases:
            with self.subTest(column=column, message=message):
                with self.assertRaisesRegex(TypeError, "^%s: .*%s" % (column, message)):
                    kvpay.price_frame(self.text.assign(**{column: convert(self.text[column])}))

    def test_a_value_of_the_wrong_type_is_its_rows_error_alone(self):
        cases = [("charges", 1.25, "charges: expected a decimal.Decimal, int or str, not float"),
                 ("claim_date", pd.Timestamp("2024-03-15 10:30"), "claim_date: 2024-03-15 10:30:00 "
                  "is a moment, not a date"),
                 ("codes", ["29;00"], "codes: code '29;00' holds a ';'")]
        for column, value, message in cases:
            with self.subTest(column=column):
                frame = self.text.copy()
                frame[column] = frame[column].astype(object)
                frame.at[2, column] = value
                out = kvpay.price_frame(frame)
                self.assertEqual(out["error"].iloc[2], message)
                self.assertEqual(out["id"].iloc[2], frame["id"].iloc[2])
                self.assertTrue(out.drop(columns=["id", "error"]).iloc[2].isna().all())
                others = out.drop(index=2)
                pd.testing.assert_frame_equal(others, kvpay.price_frame(self.text).drop(index=2))

    def test_columns_that_are_no_claim_columns_are_refused(self):
        for frame, message in ((self.text.assign(agee=1), "no claim column 'agee'"),
                               (self.text.rename(columns={"age": "day_count"}),
                                "column 'day_count' given twice")):
            with self.subTest(message=message):
                with self.assertRaisesRegex(ValueError, message):
                    kvpay.price_frame(frame)

    def test_anything_but_a_frame_is_refused(self):
        with self.assertRaisesRegex(TypeError, "expected a pandas DataFrame, not dict"):
            kvpay.price_frame({"age": [1]})


class WithoutPandas(unittest.TestCase):
    """In a Python without pandas (here: one whose import of pandas fails)."""

    def run_python(self, code):
        p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        return p.stdout

    def test_price_frame_and_read_priced_say_pandas_is_needed_and_the_rest_works(self):
        out = self.run_python(
            "import sys; sys.modules['pandas'] = None\n"
            "import kvpay\n"
            "for call in (lambda: kvpay.price_frame(None), lambda: kvpay.read_priced('x.csv')):\n"
            "    try:\n"
            "        call()\n"
            "    except ImportError as e:\n"
            "        print(e)\n"
            "print(kvpay.price({})['return_code'])\n")
        lines = out.splitlines()
        self.assertEqual(len(lines), 3)
        for line in lines[:2]:
            self.assertRegex(line, "^kvpay: price_frame and read_priced need pandas, which this "
                                   "Python lacks .*the rest of kvpay works without it$")
        self.assertEqual(lines[2], kvpay.price({})["return_code"])

    def test_importing_kvpay_imports_no_pandas(self):
        self.assertEqual(self.run_python("import sys, kvpay; print('pandas' in sys.modules)"),
                         "False\n")


if __name__ == "__main__":
    unittest.main()
