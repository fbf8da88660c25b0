"""Host files through the kvpay tool: fixed-length records with no line
ends, in ASCII and in EBCDIC, priced, explained, compared and diffed,
against the library's own call (kvpay.call) and against code pages
converted here, by Python's codecs (cp037, cp500) and glibc's iconv
(cp1047), with the zoned decimal sign rule written out again below.

Usage: host_files_test.py KVPAY EXAMPLES_DIR [unittest arguments]
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

import kvpay

TOOL = EXAMPLES = None
SIZES = kvpay.RECORD_SIZES
CLAIM_RECORDS = ("claim", "provider", "wage_index")
RESULT_RECORDS = ("result", "payment")
CLAIM_LINE = sum(SIZES[r] for r in CLAIM_RECORDS)
RESULT_LINE = sum(SIZES[r] for r in RESULT_RECORDS)
CODE_PAGES = ("cp037", "cp1047", "cp500")


def sign_bytes(records):
    """The places, in a line of these records, of the last byte of each
    signed digit field."""
    places, start = [], 0
    for record in records:
        places += [start + f.offset + f.width - 1 for f in kvpay.FIELDS
                   if f.record == record and f.kind == "signed_digits"]
        start += SIZES[record]
    return places


def iconv(data, source, target):
    return subprocess.run(["iconv", "-f", source, "-t", target], input=data,
                          capture_output=True, check=True).stdout


def to_page(data, page):
    if page == "cp1047":
        return iconv(data, "ISO-8859-1", "IBM1047")
    return data.decode("latin-1").encode(page)


def from_page(data, page):
    if page == "cp1047":
        return iconv(data, "IBM1047", "ISO-8859-1")
    return data.decode(page).encode("latin-1")


def to_host(line, page, records, positive_zone=0xC0):
    """An ASCII line of records as the host keeps it: by the code page, and
    each sign byte as zoned decimal."""
    host = bytearray(to_page(line, page))
    for at in sign_bytes(records):
        b = line[at]
        if 0x30 <= b <= 0x39:
            host[at] = positive_zone + b - 0x30
        elif 0x70 <= b <= 0x79:
            host[at] = 0xD0 + b - 0x70
    return bytes(host)


def from_host(line, page, records):
    """A host line of records in ASCII, as the routine reads it."""
    ascii = bytearray(from_page(line, page))
    for at in sign_bytes(records):
        zone, digit = line[at] & 0xF0, line[at] & 0x0F
        if digit <= 9 and zone in (0xC0, 0xF0):
            ascii[at] = 0x30 + digit
        elif digit <= 9 and zone == 0xD0:
            ascii[at] = 0x70 + digit
        elif 0x70 <= ascii[at] <= 0x79:
            ascii[at] -= 0x20  # a letter p-y there is no digit: P-Y is none either
    return bytes(ascii)


def kvpay_run(*args, stdin=None):
    run = subprocess.run([TOOL, *args], input=stdin, capture_output=True)
    return run.returncode, run.stdout, run.stderr.decode("utf-8", "replace")


def records_of(data, size):
    return [data[i:i + size] for i in range(0, len(data), size)]


def called(line):
    """What the library's call writes for a claim line."""
    claim = line[:SIZES["claim"]]
    provider = line[SIZES["claim"]:SIZES["claim"] + SIZES["provider"]]
    result, payment = kvpay.call(claim, provider, line[SIZES["claim"] + SIZES["provider"]:])
    return result + payment


class HostFiles(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        with open(os.path.join(EXAMPLES, "claims.dat"), "rb") as f:
            self.claims = [line for line in f.read().split(b"\n") if line]
        status, out, err = kvpay_run("price", os.path.join(EXAMPLES, "claims.dat"))
        self.assertEqual(status, 0, err)
        self.priced = [line for line in out.split(b"\n") if line]

    def tearDown(self):
        self._dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self._dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_every_example_claim_in_each_code_page(self):
        # Many times over, so that the file is framed in several blocks,
        # whose edges fall inside records.
        times = 30
        for page in CODE_PAGES:
            for zone in (0xC0, 0xF0):
                with self.subTest(page=page, positive_zone=hex(zone)):
                    host = b"".join(to_host(line, page, CLAIM_RECORDS, zone)
                                    for line in self.claims) * times
                    path = self.write("claims.host", host)
                    expected = b"".join(to_host(line, page, RESULT_RECORDS)
                                        for line in self.priced) * times
                    out = os.path.join(self._dir.name, "priced.host")
                    args = ("price", "--framing", "fixed", "--encoding", page)
                    status, _, err = kvpay_run(*args, path, "-o", out)
                    self.assertEqual((status, err), (0, ""))
                    with open(out, "rb") as f:
                        self.assertEqual(f.read(), expected)
                    status, piped, err = kvpay_run(*args, "-", stdin=host)
                    self.assertEqual((status, piped, err), (0, expected, ""))
                    # Told otherwise, the output is the ASCII lines.
                    status, lines, err = kvpay_run(*args, "--output-framing", "lines",
                                                   "--output-encoding", "ascii", path)
                    self.assertEqual((status, err), (0, ""))
                    self.assertEqual(lines, b"".join(line + b"\n" for line in self.priced) * times)

    def claims_holding_line_ends(self):
        """The example claims with LF and CR bytes put in: at places that
        move from claim to claim, and a CR ending one record before an LF
        beginning the next."""
        lines = []
        for i, line in enumerate(self.claims):
            line = bytearray(line)
            at = i * 37 % (CLAIM_LINE - 1)
            line[at:at + 2] = b"\n\r" if i % 2 else b"\r\n"
            if i % 5 == 0:
                line[-1], line[0] = ord("\r"), ord("\n")
            lines.append(bytes(line))
        return lines

    def test_claims_holding_line_ends_priced_as_the_library_calls_them(self):
        lines = self.claims_holding_line_ends()
        path = self.write("claims.fixed", b"".join(lines))
        status, out, err = kvpay_run("price", "--framing", "fixed", path)
        self.assertEqual(status, 0, err)
        self.assertEqual(records_of(out, RESULT_LINE), [called(line) for line in lines])

    def test_host_claims_holding_line_end_bytes_in_ebcdic(self):
        for page in CODE_PAGES:
            with self.subTest(page=page):
                # The host's bytes 0x0A and 0x0D, and its own line end 0x25.
                host = []
                for i, line in enumerate(self.claims):
                    line = bytearray(to_host(line, page, CLAIM_RECORDS))
                    at = i * 41 % (CLAIM_LINE - 2)
                    line[at:at + 3] = b"\x0a\x0d\x25"
                    host.append(bytes(line))
                path = self.write("claims.host", b"".join(host))
                status, out, err = kvpay_run("price", "--framing", "fixed", "--encoding", page,
                                             path)
                self.assertEqual(status, 0, err)
                expected = [to_host(called(from_host(line, page, CLAIM_RECORDS)), page,
                                    RESULT_RECORDS) for line in host]
                self.assertEqual(records_of(out, RESULT_LINE), expected)

    def test_a_file_that_ends_inside_a_record_is_refused(self):
        whole = b"".join(self.claims)
        for left in (1, 100, CLAIM_LINE - 1):
            with self.subTest(left=left):
                path = self.write("cut.fixed", whole + whole[:left])
                out = self.write("kept.out", b"what was there\n")
                message = "%d byte%s left over after the last whole record (a record holds %d " \
                          "bytes)" % (left, "" if left == 1 else "s", CLAIM_LINE)
                for stdin in (None, whole + whole[:left]):
                    status, _, err = kvpay_run("price", "--framing", "fixed",
                                               "-" if stdin else path, "-o", out, stdin=stdin)
                    self.assertEqual(status, 2)
                    self.assertIn(message, err)
                    self.assertIn("left as it was", err)
                    with open(out, "rb") as f:
                        self.assertEqual(f.read(), b"what was there\n")
                status, _, err = kvpay_run("compare", "--framing", "fixed", path, path)
                self.assertEqual(status, 2)
                self.assertIn(message, err)
                status, _, err = kvpay_run("explain", "--framing", "fixed", "--row",
                                           str(len(self.claims) + 1), path)
                self.assertEqual(status, 2)
                self.assertIn(message, err)

    def test_explain_and_compare_read_host_files(self):
        for page in CODE_PAGES:
            with self.subTest(page=page):
                claims = self.write("claims.host", b"".join(
                    to_host(line, page, CLAIM_RECORDS) for line in self.claims))
                priced = self.write("priced.host", b"".join(
                    to_host(line, page, RESULT_RECORDS) for line in self.priced))
                coding = ("--framing", "fixed", "--encoding", page)
                for row in ("1", str(len(self.claims))):
                    status, host_text, err = kvpay_run("explain", *coding, "--row", row, claims)
                    self.assertEqual((status, err), (0, ""))
                    status, text, err = kvpay_run("explain", "--row", row,
                                                  os.path.join(EXAMPLES, "claims.dat"))
                    self.assertEqual(status, 0, err)
                    self.assertEqual(host_text.replace(claims.encode(), b"FILE"),
                                     text.replace(os.path.join(EXAMPLES, "claims.dat").encode(),
                                                  b"FILE"))
                status, report, err = kvpay_run("compare", "--json", *coding, claims, priced)
                self.assertEqual((status, err), (0, ""))
                report = json.loads(report)
                self.assertEqual((report["compared"], report["identical"]),
                                 (len(self.claims), len(self.claims)))
                # One result changed on the host's side: its row differs.
                with open(priced, "rb") as f:
                    results = bytearray(f.read())
                results[RESULT_LINE * 3 + SIZES["result"] - 1] ^= 0x01
                changed = self.write("changed.host", bytes(results))
                status, report, err = kvpay_run("compare", "--json", *coding, claims, changed)
                self.assertEqual(status, 1, err)
                self.assertEqual(json.loads(report)["differing"], 1)
                # diff reads the two host files of results the same way.
                status, report, err = kvpay_run("diff", "--json", *coding, priced, priced)
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(json.loads(report)["changed"], 0)
                status, report, err = kvpay_run("diff", "--json", *coding, priced, changed)
                self.assertEqual(status, 1, err)
                self.assertEqual(json.loads(report)["changed"], 1)

    def test_kept_columns_of_host_records_are_ascii(self):
        dat = os.path.join(EXAMPLES, "claims.dat")
        keep = ("--keep", "age,site_code,area_index", "--output-format", "csv")
        status, expected, err = kvpay_run("price", *keep, dat)
        self.assertEqual(status, 0, err)
        for page in CODE_PAGES:
            with self.subTest(page=page):
                path = self.write("claims.host", b"".join(
                    to_host(line, page, CLAIM_RECORDS) for line in self.claims))
                status, out, err = kvpay_run("price", "--framing", "fixed", "--encoding", page,
                                             *keep, path)
                self.assertEqual((status, out, err), (0, expected, ""))

    def test_framing_and_encoding_are_for_records(self):
        csv = os.path.join(EXAMPLES, "claims.csv")
        status, _, err = kvpay_run("price", "--encoding", "cp037", csv)
        self.assertEqual(status, 2)
        self.assertIn(csv + ": --framing and --encoding are for records; this input is CSV", err)
        for option, value, message in (("--framing", "stream", "'stream' is not a framing"),
                                       ("--encoding", "cp1252", "'cp1252' is not an encoding")):
            status, _, err = kvpay_run("price", option, value, csv)
            self.assertEqual(status, 2)
            self.assertIn(message, err)
        status, out, err = kvpay_run("price", "--output-encoding", "cp037", csv)
        self.assertEqual((status, out), (2, b""))
        self.assertIn("--output-framing and --output-encoding are for records output", err)


if __name__ == "__main__":
    TOOL, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
