#!/usr/bin/env python3
"""`price --keep`, `--columns` and `--delimiter` (with `explain` and `compare`
reading CSV by the same delimiter): the rows they give hold what the rows of a
run without them hold, column by column, and the input's values as written.

  price_columns_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                        --generator tests/tools/gen_claims.py
"""

import csv
import io
import json
import os

from cli_support import TempDir, example, kvpay, main, read

RECORD_STARTS = {"claim": 0, "provider": 161, "wage_index": 161 + 142}


def catalog():
    status, out, err = kvpay("columns", "--json")
    assert status == 0, err
    return json.loads(out)


CATALOG = None  # kvpay columns --json, read before the tests run


def input_columns():
    return [c["column"] for c in CATALOG["input"]]


def output_columns():
    """The columns of a priced row in order, as the header of the default CSV output."""
    return ["id", "return_code", "outcome", "error"] + [c["column"] for c in CATALOG["output"][1:]]


def kept_name(column):
    return "input_" + column if column in output_columns() else column


def csv_table(data, delimiter=","):
    rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline=""), delimiter=delimiter))
    return rows[0], rows[1:]


def json_rows(data):
    """Each row as (key, value) pairs in order, numbers kept as written."""
    return [json.loads(line, parse_float=str, parse_int=str, object_pairs_hook=list)
            for line in data.decode("utf-8").splitlines()]


def rewritten(data, delimiter):
    """CSV data written again with another delimiter, quoting what needs it."""
    header, rows = csv_table(data)
    out = io.StringIO(newline="")
    writer = csv.writer(out, delimiter=delimiter, lineterminator="\n")
    writer.writerows([header] + rows)
    return out.getvalue().encode("utf-8")


def price(*args, stdin=None):
    status, out, err = kvpay("price", "-q", *args, stdin=stdin)
    return status, out, err


class Kept(TempDir):
    """--keep: the input's values after id; every other column as without it."""

    def check_csv_output(self, out, default, kept, values_of_row):
        header, rows = csv_table(out)
        default_header, default_rows = csv_table(default)
        self.assertEqual(header, default_header[:1] + [kept_name(c) for c in kept] + default_header[1:])
        self.assertEqual(len(rows), len(default_rows))
        for i, (row, plain) in enumerate(zip(rows, default_rows)):
            self.assertEqual(row[:1] + row[1 + len(kept):], plain, i)
            self.assertEqual(row[1:1 + len(kept)], values_of_row(i), i)

    def test_csv_input_kept_as_written_in_csv_and_json_lines(self):
        header, rows = csv_table(read(example("claims.csv")))
        for keep in (["age", "day_count"], ["codes", "area_index", "charges"], input_columns()):
            for listed in (",".join(keep), *(["all"] if keep == input_columns() else [])):
                with self.subTest(keep=listed):
                    _, default, _ = price(example("claims.csv"))
                    status, out, err = price("--keep", listed, example("claims.csv"))
                    self.assertEqual(status, 0, err)
                    self.check_csv_output(out, default, keep,
                                          lambda i: [rows[i][header.index(c)] for c in keep])
                    # JSON Lines: the same values as strings, after id.
                    status, out, _ = price("--keep", listed, "--output-format", "jsonl",
                                           example("claims.csv"))
                    _, plain, _ = price("--output-format", "jsonl", example("claims.csv"))
                    for i, (row, default_row) in enumerate(zip(json_rows(out), json_rows(plain))):
                        self.assertEqual(row[:1] + row[1 + len(keep):], default_row)
                        self.assertEqual(row[1:1 + len(keep)],
                                         [(kept_name(c), rows[i][header.index(c)]) for c in keep])

    def test_json_lines_input_kept_with_its_numbers_and_strings(self):
        keep = input_columns()
        inputs = json_rows(read(example("claims.jsonl")))
        status, out, err = price("--keep", "all", example("claims.jsonl"))
        self.assertEqual(status, 0, err)
        _, plain, _ = price(example("claims.jsonl"))
        for given, row, default_row in zip(inputs, json_rows(out), json_rows(plain)):
            values = dict(given)
            expected = []
            for c in keep:
                value = values.get(c)
                expected.append((kept_name(c), ";".join(value) if isinstance(value, list) else value))
            self.assertEqual(row[1:1 + len(keep)], expected)
            self.assertEqual(row[:1] + row[1 + len(keep):], default_row)

    def test_records_input_kept_as_the_bytes_of_each_field(self):
        keep = ["age", "codes", "area_index", "site_code"]
        fields = {c["column"]: c for c in CATALOG["input"]}
        lines = read(example("claims.dat")).decode("ascii").splitlines()

        def values(i):
            f = [fields[c] for c in keep]
            return [lines[i][RECORD_STARTS[x["record"]] + x["offset"]:][:x["width"]] for x in f]

        _, default, _ = price("--output-format", "csv", example("claims.dat"))
        status, out, err = price("--keep", ",".join(keep), "--output-format", "csv", example("claims.dat"))
        self.assertEqual(status, 0, err)
        self.check_csv_output(out, default, keep, values)

    def test_rows_that_cannot_be_read_keep_what_was_read(self):
        keep = ["age", "day_count", "codes"]
        absent = None
        cases = [
            ("claims.csv", b"id,age,day_count,codes\n", [
                (b"a,4x,3,", ["4x", "3", ""]),                          # a value refused
                (b'"b",4,"5",C1,extra', ["4", "5", "C1"]),           # too many fields
                (b"c,7", ["7", absent, absent]),                      # too few
                (b'd,"4""x",3,', ['4"x', "3", ""]),                   # quotes, then refused
                (b'"e,\n', [absent, absent, absent]),                 # a quote never closed
            ]),
            ("claims.jsonl", b"", [
                (b'{"id":"j1","age":"x","day_count":3,"codes":["A","B"]}', ["x", "3", "A;B"]),
                (b'{"id":"j2","day_count":5,"codes":null} trailing', [absent, "5", absent]),
                (b'{"id":"j3","age":40,"bogus":1}', ["40", absent, absent]),
                (b'not json', [absent, absent, absent]),
            ]),
            ("claims.dat", b"", [(b"short line", [absent, absent, absent])]),
        ]
        for name, header, rows in cases:
            with self.subTest(input=name):
                path = self.write(name, header + b"".join(text + b"\n" for text, _ in rows))
                status, out, err = price("--keep", ",".join(keep), "--output-format", "jsonl", path)
                self.assertEqual(status, 1, err)
                got = [row[1:1 + len(keep)] for row in json_rows(out)]
                self.assertEqual(got, [list(zip(keep, values)) for _, values in rows])
                self.assertTrue(all(("error", row[-1][1]) == row[-1] for row in json_rows(out)))
                # In CSV an absent value is an empty field.
                _, out, _ = price("--keep", ",".join(keep), "--output-format", "csv", path)
                _, csv_rows = csv_table(out)
                self.assertEqual([r[1:1 + len(keep)] for r in csv_rows],
                                 [[v or "" for v in values] for _, values in rows])


class Columns(TempDir):
    """--columns: those columns in that order, each as without the option."""

    LISTS = [
        ["id", "total_payment"],
        ["total_payment", "return_code", "id"],
        ["error", "calc_version", "outcome", "stay_payment", "blend_indicator"],
        ["outlier_payment"],
    ]

    def test_csv_rows_of_the_chosen_columns(self):
        _, default, _ = price(example("claims.csv"))
        default_header, default_rows = csv_table(default)
        for columns in self.LISTS + [output_columns()]:
            with self.subTest(columns=columns):
                status, out, err = price("--columns", ",".join(columns), example("claims.csv"))
                self.assertEqual(status, 0, err)
                header, rows = csv_table(out)
                self.assertEqual(header, columns)
                at = [default_header.index(c) for c in columns]
                self.assertEqual(rows, [[row[i] for i in at] for row in default_rows])

    def test_json_lines_rows_of_the_chosen_columns(self):
        bad = self.write("bad.jsonl", read(example("claims.jsonl")) + b'{"id":"z","age":"x"}\n')
        _, default, _ = price(bad)
        for columns in self.LISTS + [output_columns()]:
            with self.subTest(columns=columns):
                status, out, _ = price("--columns", ",".join(columns), bad)
                self.assertEqual(status, 1)
                for row, plain in zip(json_rows(out), json_rows(default)):
                    values = dict(plain)
                    self.assertEqual(row, [(c, values[c]) for c in columns if c in values])

    def test_every_column_in_order_gives_the_bytes_of_a_run_without_a_choice(self):
        everything = ",".join(output_columns())
        for name in ("claims.csv", "claims.jsonl"):
            with self.subTest(input=name):
                self.assertEqual(price("--columns", everything, example(name)), price(example(name)))

    def test_kept_columns_come_after_id_or_first(self):
        for columns, header in (
            (["total_payment", "id"], ["total_payment", "id", "age", "input_area_index"]),
            (["total_payment", "outcome"], ["age", "input_area_index", "total_payment", "outcome"]),
        ):
            with self.subTest(columns=columns):
                status, out, err = price("--keep", "age,area_index", "--columns", ",".join(columns),
                                         example("claims.csv"))
                self.assertEqual(status, 0, err)
                self.assertEqual(csv_table(out)[0], header)


class Delimiter(TempDir):
    """--delimiter: CSV in and out with another byte between fields, by the same rules."""

    DELIMITERS = [("tab", "\t"), (";", ";"), ("|", "|"), (" ", " "), (",", ","), (".", "."), ("0", "0")]

    def claims_with_awkward_ids(self):
        """The example claims, their ids holding each delimiter, quotes and a line
        break, in the last column (so that a quote comes after a delimiter)."""
        header, rows = csv_table(read(example("claims.csv")))
        awkward = ["a\tb", "c;d", "e|f", "g h", "i,j", 'k"l', "m\nn", "o.p", "q0r"]
        at = header.index("id")
        for i, row in enumerate(rows):
            row.append(awkward[i] if i < len(awkward) else row[at])
            del row[at]
        header.append(header.pop(at))
        out = io.StringIO(newline="")
        csv.writer(out, lineterminator="\n").writerows([header] + rows)
        return out.getvalue().encode("utf-8")

    def test_the_same_rows_with_another_delimiter_in_and_out(self):
        claims = self.write("claims.csv", self.claims_with_awkward_ids())
        status, default, err = price(claims)
        self.assertEqual(status, 0, err)
        for name, byte in self.DELIMITERS:
            with self.subTest(delimiter=name):
                other = self.write("other.csv", rewritten(read(claims), byte))
                status, out, err = price("--delimiter", name, other)
                self.assertEqual(status, 0, err)
                self.assertEqual(out, rewritten(default, byte))
                # From standard input too, and into JSON Lines as from commas.
                self.assertEqual(price("--delimiter", name, "-", stdin=read(other))[1], out)
                self.assertEqual(price("--delimiter", name, "--output-format", "jsonl", other),
                                 price("--output-format", "jsonl", claims))

    def test_a_comma_is_data_when_another_byte_delimits(self):
        claims = self.write("semi.csv", b"id;age;day_count\nx,1;40;3\n")
        status, out, err = price("--delimiter", ";", "--columns", "id,return_code", claims)
        self.assertEqual((status, out), (0, b"id;return_code\nx,1;54\n"), err)

    def test_a_header_cut_by_another_byte_asks_for_the_delimiter(self):
        cases = [
            (b"id;age\n", [], "are the fields separated by ';'? (--delimiter)"),
            (b"id\tage\n", [], "are the fields separated by tabs? (--delimiter)"),
            (b"id,age\n", ["--delimiter", "tab"], "are the fields separated by ','? (--delimiter)"),
            (b"id|age\n", ["--delimiter", ";"], "are the fields separated by '|'? (--delimiter)"),
            (b"id:age\n", [], None),  # no usual delimiter: no guess
            (b"id,bogus\n", [], None),  # cut by the delimiter: no guess
        ]
        for header, args, hint in cases:
            with self.subTest(header=header, args=args):
                status, out, err = price(*args, self.write("h.csv", header))
                self.assertEqual((status, out), (2, b""))
                self.assertTrue(err.startswith("kvpay: ") and ": header: " in err, err)
                if hint:
                    self.assertTrue(err.rstrip("\n").endswith(hint), err)
                else:
                    self.assertNotIn("--delimiter", err)

    def test_rows_of_empty_fields_stay_rows(self):
        # Rejected claims have no outlier_payment and no error: a row of blanks
        # or tabs alone would be a line that readers skip.
        for name, byte in self.DELIMITERS:
            claims = self.write("claims.csv", rewritten(read(example("claims.csv")), byte))
            for columns in ("outlier_payment", "outlier_payment,error", "error,blend_indicator"):
                with self.subTest(delimiter=name, columns=columns):
                    status, out, err = price("--delimiter", name, "--columns", columns, claims)
                    self.assertEqual(status, 0, err)
                    header, rows = csv_table(out, byte)
                    _, default_rows = csv_table(price(example("claims.csv"))[1])
                    self.assertEqual(len(rows), len(default_rows))
                    self.assertEqual({len(r) for r in rows}, {len(header)})
                    # The tool reads them back as rows too.
                    other = self.write("other.csv", out)
                    status, report, err = kvpay("compare", "--delimiter", name, "--fields", "outlier_payment",
                                                "--json", claims, other)
                    self.assertEqual(json.loads(report)["compared"], len(default_rows), err)

    def test_explain_and_compare_read_the_same_delimiter(self):
        for name, byte in self.DELIMITERS[:2]:
            with self.subTest(delimiter=name):
                claims = self.write("claims.csv", rewritten(read(example("claims.csv")), byte))
                other = self.write("other.csv", rewritten(read(example("claims.expected.csv")), byte))
                comma_claims = self.write("c/claims.csv", read(example("claims.csv")))
                comma_other = self.write("c/other.csv", read(example("claims.expected.csv")))
                got = kvpay("compare", "--delimiter", name, "--json", claims, other)
                want = kvpay("compare", "--json", comma_claims, comma_other)
                self.assertEqual(got[0], 0, got[2])
                self.assertEqual(got[1].replace(self.dir.encode() + b"/", b""),
                                 want[1].replace(self.dir.encode() + b"/c/", b""))
                got = kvpay("explain", "--delimiter", name, "--id", "outlier-3d", claims)
                want = kvpay("explain", "--id", "outlier-3d", comma_claims)
                self.assertEqual(got[0], 0, got[2])
                self.assertEqual(got[1].replace(self.dir.encode() + b"/", b""),
                                 want[1].replace(self.dir.encode() + b"/c/", b""))

    def test_a_tsv_file_means_tab_unless_the_delimiter_is_given(self):
        tabs = rewritten(read(example("claims.csv")), "\t")
        tsv = self.write("claims.tsv", tabs)
        semi = self.write("semi.tsv", rewritten(read(example("claims.csv")), ";"))
        want = price(example("claims.csv"))[1]
        out = os.path.join(self.dir, "out.tsv")
        cases = [
            # (arguments, the output file or None for standard output, its delimiter)
            ([tsv], None, "\t"),  # the output takes the first input's format
            (["-", "-o", out], out, "\t"),
            ([example("claims.csv"), "-o", out], out, "\t"),
            (["--output-format", "csv", tsv], None, ","),
            (["--output-format", "csv", tsv, "-o", out], out, "\t"),
            (["--input-format", "csv", tsv, "-o", out], out, "\t"),
            (["--delimiter", ";", semi], None, ";"),
            (["--delimiter", ";", semi, "-o", out], out, ";"),
            (["--delimiter", ",", tsv, "-o", os.path.join(self.dir, "out.csv")], None, None),  # refused header
        ]
        for args, written, delimiter in cases:
            with self.subTest(args=args):
                if os.path.exists(out):
                    os.remove(out)
                status, got, err = price(*args, stdin=read(example("claims.csv")) if "-" in args else None)
                if delimiter is None:
                    self.assertEqual(status, 2, err)
                    self.assertIn("are the fields separated by tabs? (--delimiter)", err)
                    continue
                self.assertEqual(status, 0, err)
                if written:
                    got = read(written)
                self.assertEqual(got, rewritten(want, delimiter))
        # explain and compare read a .tsv file by tabs too.
        other = self.write("other.tsv", rewritten(read(example("claims.expected.csv")), "\t"))
        status, report, err = kvpay("compare", "--json", tsv, other)
        self.assertEqual((status, json.loads(report)["compared"]), (0, len(csv_table(want)[1])), err)
        got = kvpay("explain", "--id", "outlier-3d", tsv)
        want = kvpay("explain", "--id", "outlier-3d", self.write("c/claims.csv", read(example("claims.csv"))))
        self.assertEqual(got[0], 0, got[2])
        self.assertEqual(got[1].replace(tsv.encode(), b"FILE"),
                         want[1].replace(os.path.join(self.dir, "c/claims.csv").encode(), b"FILE"))

    def write(self, name, data):
        os.makedirs(os.path.dirname(os.path.join(self.dir, name)), exist_ok=True)
        return super().write(name, data)


class UsageErrors(TempDir):
    """Each refused choice: exit 2, a message of the command, and nothing written."""

    def test_refused_choices(self):
        claims = self.write("claims.csv", read(example("claims.csv")))
        precious = self.write("out.dat", b"precious\n")
        cases = [
            (["price", "--keep", "bogus,age", claims], ["--keep:", "'bogus'"]),
            (["price", "--keep", "age,age", claims], ["--keep:", "'age' given twice"]),
            (["price", "--keep", "id", claims], ["--keep:", "'id'"]),
            (["price", "--keep", "age,,day_count", claims], ["--keep:", "empty name"]),
            (["price", "--columns", "total,outcom", claims], ["--columns:", "'total', 'outcom'"]),
            (["price", "--columns", "age", claims], ["--columns:", "'age'"]),
            (["price", "--columns", "", claims], ["--columns:", "empty name"]),
            (["price", "--keep", "age", "--output-format", "records", claims], ["records"]),
            (["price", "--columns", "id", "-o", precious, claims], ["records"]),
            (["price", "--keep", "age", example("claims.dat")], ["records"]),
            (["price", "--keep", "age", "-"], ["records"]),  # standard input seen to be records
        ]
        for byte in ("ab", '"', "\r", "\n", "", "tabs"):
            for command in (["price", claims], ["explain", claims], ["compare", claims, claims]):
                cases.append(([command[0], "--delimiter", byte, *command[1:]], ["--delimiter:"]))
        for args, words in cases:
            with self.subTest(args=args):
                stdin = read(example("claims.dat")) if args[-1] == "-" else None
                status, out, err = kvpay(*args, stdin=stdin)
                self.assertEqual((status, out), (2, b""), err)
                self.assertTrue(err.startswith(f"kvpay {args[0]}: "), err)
                self.assertTrue(err.endswith(f"Try 'kvpay {args[0]} --help'.\n"), err)
                for word in words:
                    self.assertIn(word, err)
                self.assertEqual(read(precious), b"precious\n")
                self.assertEqual(sorted(os.listdir(self.dir)), ["claims.csv", "out.dat"])

    def test_a_delimiter_alone_leaves_records_output_as_it_is(self):
        self.assertEqual(price("--delimiter", "tab", example("claims.dat")), price(example("claims.dat")))


def setUpModule():
    global CATALOG
    CATALOG = catalog()


if __name__ == "__main__":
    main(__doc__.splitlines()[0])
