"""`kvpay serve` sends a batch's answer compressed, gzip or zstd, when the
request's Accept-Encoding asks for it (q values weighed), and as it is
otherwise; decoded, the answer is byte for byte the one sent as it is.
Single claims are answered as they are."""

import gzip
import json
import os
import subprocess
import tempfile
import unittest

from serve_support import GUARD, Server, example, generated, main, priced, read

LINE = r"kvpay serve: POST /v1/price 200 (?P<bytes>\d+) \S+ ms rows=(?P<rows>\d+) end=complete "


def decoded(coding, data):
    if coding == "gzip":
        return gzip.decompress(data)
    if coding == "zstd":
        return subprocess.run(["zstd", "-dcq"], input=data, capture_output=True, check=True,
                              timeout=GUARD).stdout
    return data


class AnswerCoding(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.batches = []  # (name, Content-Type, body, the tool's answer)
        for name, content_type, body in (
                ("claims.jsonl", "application/x-ndjson", read(example("claims.jsonl"))),
                ("many.csv", "text/csv", generated(5000, "csv", seed=5))):
            path = os.path.join(cls.folder, name)
            with open(path, "wb") as f:
                f.write(body)
            cls.batches.append((name, content_type, body, priced(path, "csv" if name.endswith(".csv") else "jsonl")))

    @classmethod
    def tearDownClass(cls):
        for name in os.listdir(cls.folder):
            os.remove(os.path.join(cls.folder, name))
        os.rmdir(cls.folder)

    def test_batches_are_answered_in_the_coding_asked_for(self):
        cases = (  # (Accept-Encoding, the coding of the answer; None: as it is)
            (None, None),
            ("", None),
            ("gzip", "gzip"),
            ("zstd", "zstd"),
            ("gzip, deflate, br", "gzip"),
            ("GZip", "gzip"),
            ("x-gzip", "gzip"),
            ("gzip;q=0, zstd;q=0", None),
            ("zstd;q=0.5, gzip;q=0.8", "gzip"),
            ("gzip;q=0.5, zstd;q=0.8", "zstd"),
            ("zstd, gzip", "zstd"),
            ("*", "gzip"),
            ("*;q=0.5, gzip;q=0", "zstd"),
            ("identity, gzip;q=0.5", None),
            ("identity;q=0.5, zstd", "zstd"),
            ("br, deflate", None),
            ("gzip;q=2, zstd;q=0.001", "zstd"),
        )
        with Server() as server:
            for accept_encoding, coding in cases:
                for name, content_type, body, expected in self.batches:
                    with self.subTest(accept_encoding=accept_encoding, batch=name):
                        headers = {"Content-Type": content_type}
                        if accept_encoding is not None:
                            headers["Accept-Encoding"] = accept_encoding
                        status, got, answer = server.request("POST", "/v1/price", body, headers)
                        self.assertEqual(status, 200)
                        self.assertEqual(got.get("content-encoding"), coding)
                        self.assertIn("Accept-Encoding", got.get("vary", ""))
                        self.assertEqual(decoded(coding, answer), expected)
                        if coding:
                            self.assertLess(len(answer), len(expected))

    def test_vary_names_the_origin_too_when_it_matters(self):
        name, content_type, body, expected = self.batches[0]
        with Server("--allow-origin", "http://example.test") as server:
            status, got, answer = server.request("POST", "/v1/price", body,
                                                 {"Content-Type": content_type, "Accept-Encoding": "zstd"})
            self.assertEqual((status, got.get("vary")), (200, "Origin, Accept-Encoding"))
            self.assertEqual(decoded("zstd", answer), expected)

    def test_the_openapi_document_names_the_codings(self):
        with Server() as server:
            status, _, body = server.request("GET", "/openapi.json")
        self.assertEqual(status, 200)
        headers = json.loads(body)["paths"]["/v1/price"]["post"]["responses"]["200"]["headers"]
        self.assertEqual(headers["Content-Encoding"]["schema"]["enum"], ["gzip", "zstd"])
        self.assertIn("Vary", headers)

    def test_a_single_claim_is_answered_as_it_is(self):
        claim = read(example("claims.jsonl")).splitlines(keepends=True)[0]
        with Server() as server:
            plain = server.price(claim)
            for accept_encoding in ("gzip", "zstd", "gzip, deflate, br"):
                with self.subTest(accept_encoding=accept_encoding):
                    status, got, answer = server.request("POST", "/v1/price", claim,
                                                         {"Content-Type": "application/json",
                                                          "Accept-Encoding": accept_encoding})
                    self.assertEqual((status, answer), (plain[0], plain[2]))
                    self.assertNotIn("content-encoding", got)

    def test_the_access_log_counts_the_rows_of_a_compressed_answer(self):
        with Server("--access-log") as server:
            for name, content_type, body, expected in self.batches:
                rows = None  # as the answer sent as it is counts them
                for coding in (None, "gzip", "zstd"):
                    with self.subTest(coding=coding, batch=name):
                        before = len(server.lines)
                        status, _, answer = server.request("POST", "/v1/price", body,
                                                           {"Content-Type": content_type,
                                                            "Accept-Encoding": coding or "identity"})
                        self.assertEqual(status, 200)
                        self.assertEqual(decoded(coding, answer), expected)
                        line = server.wait_for_line(LINE, after=before)
                        self.assertEqual(int(line["bytes"]), len(answer))
                        rows = rows or int(line["rows"])
                        self.assertEqual(int(line["rows"]), rows)
                self.assertGreater(rows, 40)


if __name__ == "__main__":
    main(__doc__)
