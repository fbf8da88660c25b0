"""`kvpay serve` speaks HTTP as clients expect: an HTTP/1.0 client gets no
chunks, Accept is weighed, an encoded body is refused by name, a claim
over the limit is refused before its body is sent, a second signal ends
the shutdown at once, and a refused claim says which claim and key."""

import gzip
import json
import signal
import socket
import subprocess
import time
import unittest

from serve_support import (GUARD, OneServerTest, Server, dechunk, error_of, example, priced, raw_answer, read,
                           read_head, receive_all, status_of, tool)

JSON = {"Content-Type": "application/json"}
NDJSON = {"Content-Type": "application/x-ndjson"}
CSV = {"Content-Type": "text/csv"}
NDJSON_TYPE, CSV_TYPE = "application/x-ndjson", "text/csv"


def request_bytes(method, path, body=b"", headers=(), version=b"HTTP/1.1"):
    head = b"%s %s %s\r\nHost: 127.0.0.1\r\n" % (method.encode(), path.encode(), version)
    for name, value in headers:
        head += b"%s: %s\r\n" % (name.encode(), value.encode())
    return head + b"Content-Length: %d\r\n\r\n" % len(body) + body


def first_claim():
    return read(example("claims.jsonl")).splitlines(keepends=True)[0]


def first_row():
    """The row `kvpay price` writes for first_claim()."""
    return priced(example("claims.jsonl"), "jsonl").splitlines(keepends=True)[0]


class Http10(OneServerTest):
    def test_a_batch_is_answered_without_chunks_and_ended_by_the_close(self):
        for name, content_type, fmt in (("claims.csv", CSV_TYPE, "csv"), ("claims.jsonl", NDJSON_TYPE, "jsonl")):
            for connection in ((), (("Connection", "keep-alive"),)):
                with self.subTest(input=name, connection=connection):
                    data = request_bytes("POST", "/v1/price", read(example(name)),
                                         (("Content-Type", content_type),) + connection, version=b"HTTP/1.0")
                    status, headers, body = raw_answer(self.server.raw(data))
                    self.assertEqual(status, 200)
                    self.assertNotIn("transfer-encoding", headers)
                    self.assertNotIn("content-length", headers)
                    self.assertEqual(headers.get("connection"), "close")
                    self.assertEqual(headers.get("content-type"), content_type)
                    self.assertEqual(body, priced(example(name), fmt))

    def test_keep_alive_is_answered_in_kind(self):
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=30) as s:
            for _ in range(2):  # the connection stays open for the second
                s.sendall(b"GET /healthz HTTP/1.0\r\nConnection: keep-alive\r\n\r\n")
                status, headers, _ = raw_answer(read_head(s))
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("connection"), "keep-alive")
                self.assertEqual(json.loads(s.recv(int(headers["content-length"]), socket.MSG_WAITALL)),
                                 {"status": "ok"})
            s.sendall(b"GET /healthz HTTP/1.0\r\n\r\n")
            status, headers, body = raw_answer(receive_all(s, GUARD))
            self.assertEqual((status, headers.get("connection")), (200, "close"))

    def test_expect_gets_no_interim_answer(self):
        claim = first_claim()
        data = request_bytes("POST", "/v1/price", claim, (("Content-Type", "application/json"),
                                                          ("Expect", "100-continue")), version=b"HTTP/1.0")
        status, _, body = raw_answer(self.server.raw(data))
        self.assertEqual(status, 200)
        self.assertEqual(body, first_row())

    def test_a_single_claim_is_answered_as_before(self):
        status, headers, body = raw_answer(self.server.raw(request_bytes(
            "POST", "/v1/price", first_claim(), (("Content-Type", "application/json"),), version=b"HTTP/1.0")))
        self.assertEqual((status, body), (200, first_row()))
        self.assertEqual(int(headers["content-length"]), len(body))


class Http10CutOff(OneServerTest):
    options = ("--idle-timeout", "1")

    def test_a_batch_cut_off_is_reset_rather_than_closed(self):
        # The body stops short of its length: once its answer began, the
        # connection is reset, so that the client cannot take the rows it
        # got for the whole answer.
        body = read(example("claims.jsonl"))
        head = (b"POST /v1/price HTTP/1.0\r\nContent-Type: application/x-ndjson\r\n"
                b"Content-Length: %d\r\n\r\n" % (len(body) + 1000))
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=30) as s:
            s.sendall(head + body)
            self.assertEqual(status_of(read_head(s)), 200)
            with self.assertRaises(ConnectionResetError):
                while s.recv(65536):
                    pass


class Accept(OneServerTest):
    def test_weights_choose_the_format(self):
        # (Accept, format of the answer for a CSV body, for a JSON Lines
        # body; None: 406)
        cases = [
            ("text/csv;q=0", None, None),
            ("text/csv; q=0", None, None),
            ("text/csv;Q=0.000", None, None),
            ("*/*;q=0", None, None),
            ("text/csv;q=0, */*", "jsonl", "jsonl"),
            ("application/x-ndjson;q=0, */*", "csv", "csv"),
            ("application/x-ndjson;q=0.5, text/csv", "csv", "csv"),
            ("text/csv;q=0.2, application/x-ndjson;q=0.9", "jsonl", "jsonl"),
            ("text/csv;q=0.001, application/xml", "csv", "csv"),
            ("text/csv;charset=utf-8;q=1.000", "csv", "csv"),
            ("text/csv, application/x-ndjson", "csv", "csv"),
            ("application/x-ndjson, text/csv", "jsonl", "jsonl"),
            ("*/*, text/csv", "csv", "csv"),
            ("*/*", "csv", "jsonl"),
            ("text/*", "csv", "csv"),
            ("application/*", "jsonl", "jsonl"),
            ("text/*;q=0.5, application/*;q=0.5", "csv", "jsonl"),
            ("*/*;q=0.1, application/x-ndjson;q=0", "csv", "csv"),
            ("text/csv;q=2", None, None),
            ("text/csv;q=0.5x, application/x-ndjson", "jsonl", "jsonl"),
        ]
        inputs = (("claims.csv", CSV), ("claims.jsonl", NDJSON))
        for accept, *formats in cases:
            for (name, content_type), fmt in zip(inputs, formats):
                with self.subTest(accept=accept, input=name):
                    status, headers, body = self.server.request(
                        "POST", "/v1/price", read(example(name)), dict(content_type, Accept=accept))
                    if fmt is None:
                        self.assertEqual(status, 406, body)
                        self.assertIn("not acceptable", error_of(body)[0])
                    else:
                        self.assertEqual(status, 200, body)
                        self.assertEqual(headers.get("content-type"), NDJSON_TYPE if fmt == "jsonl" else CSV_TYPE)
                        self.assertEqual(body, priced(example(name), fmt))


class ContentEncoding(OneServerTest):
    def test_an_encoded_body_is_refused_by_its_encoding(self):
        csv_body = read(example("claims.csv"))
        batch_codings = "gzip, zstd, identity"
        cases = [  # (path, content type, Content-Encoding fields, body, the coding refused, Accept-Encoding)
            ("/v1/price", JSON, ["gzip"], gzip.compress(first_claim()), "gzip", "identity"),
            ("/v1/price", JSON, ["deflate"], first_claim(), "deflate", "identity"),
            ("/v1/explain", JSON, ["br"], first_claim(), "br", "identity"),
            ("/v1/explain", JSON, ["zstd"], first_claim(), "zstd", "identity"),
            ("/v1/price", CSV, ["identity", "x-unknown"], csv_body, "x-unknown", batch_codings),
            ("/v1/price", CSV, ["deflate"], csv_body, "deflate", batch_codings),
            ("/v1/price", CSV, ["gzip, gzip"], gzip.compress(gzip.compress(csv_body)), "gzip", batch_codings),
            ("/v1/price", CSV, ["gzip", "br"], csv_body, "br", batch_codings),
            ("/v1/price", {"Content-Type": "text/plain"}, ["gzip"], b"x", "gzip", "identity"),
        ]
        for path, content_type, encodings, body, coding, accepted in cases:
            with self.subTest(path=path, encodings=encodings):
                headers = [(k, v) for k, v in content_type.items()] + [("Content-Encoding", e) for e in encodings]
                status, answer_headers, answer = raw_answer(self.server.raw(request_bytes(
                    "POST", path, body, headers + [("Connection", "close")])))
                self.assertEqual(status, 415, answer)
                self.assertEqual(answer_headers.get("accept-encoding"), accepted)
                message, field = error_of(answer)
                self.assertIn("'%s'" % coding, message)
                self.assertIn("encoding", message)
                self.assertIsNone(field)

    def test_a_compressed_batch_is_priced_as_the_tool_prices_its_file(self):
        compressors = {"gzip": gzip.compress,
                       "zstd": lambda data: subprocess.run(["zstd", "-q", "-c"], input=data, capture_output=True,
                                                           check=True, timeout=GUARD).stdout}
        cases = [  # (example file, content type, Content-Encoding fields, compressor)
            ("claims.csv", CSV, ["gzip"], "gzip"),
            ("claims.jsonl", NDJSON, ["gzip"], "gzip"),
            ("claims.csv", CSV, ["GZIP"], "gzip"),
            ("claims.csv", CSV, ["identity, gzip"], "gzip"),
            ("claims.jsonl", NDJSON, ["zstd"], "zstd"),
            ("claims.csv", CSV, ["identity", "zstd"], "zstd"),
        ]
        for name, content_type, encodings, compressor in cases:
            with self.subTest(name=name, encodings=encodings):
                body = compressors[compressor](read(example(name)))
                headers = [(k, v) for k, v in content_type.items()] + [("Content-Encoding", e) for e in encodings]
                status, _, answer = raw_answer(self.server.raw(request_bytes(
                    "POST", "/v1/price", body, headers + [("Connection", "close")])))
                self.assertEqual(status, 200, answer)
                self.assertEqual(dechunk(answer), priced(example(name), name.rsplit(".", 1)[1]))

    def test_a_damaged_compressed_batch_never_looks_answered(self):
        body = gzip.compress(read(example("claims.csv")))
        damaged = {"cut short": body[:len(body) // 2], "not gzip at all": b"id,day_count\n1,2\n"}
        for name, data in damaged.items():
            with self.subTest(name):
                answer = self.server.raw(request_bytes("POST", "/v1/price", data,
                                                       [("Content-Type", "text/csv"), ("Content-Encoding", "gzip"),
                                                        ("Connection", "close")]))
                status, _, rest = raw_answer(answer)
                if status == 200:
                    self.assertFalse(rest.endswith(b"\r\n0\r\n\r\n"), "a cut-off answer looks complete")
                else:
                    self.assertEqual(status, 422, answer)
                    self.assertIn("gzip", error_of(rest)[0])

    def test_identity_is_no_encoding(self):
        for encodings in (["identity"], ["Identity", " identity "]):
            with self.subTest(encodings=encodings):
                headers = [("Content-Type", "text/csv")] + [("Content-Encoding", e) for e in encodings]
                status, _, body = raw_answer(self.server.raw(request_bytes(
                    "POST", "/v1/price", read(example("claims.csv")), headers + [("Connection", "close")])))
                self.assertEqual(status, 200)
                self.assertIn(priced(example("claims.csv"), "csv").splitlines()[1], body)


class TransferEncoding(OneServerTest):
    def test_a_body_framed_by_an_unknown_coding_is_refused_and_not_read_as_a_request(self):
        # After each body, a request of its own: it must not be answered.
        smuggled = b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        chunk = b"%x\r\n%s\r\n0\r\n\r\n" % (len(smuggled), smuggled)
        cases = [  # (method, path, Transfer-Encoding fields, status, coding named)
            ("POST", "/v1/price", ["gzip"], 400, None),
            ("POST", "/v1/price", ["chunked, gzip"], 400, None),
            ("GET", "/healthz", ["gzip"], 400, None),
            ("POST", "/v1/price", ["gzip, chunked"], 501, "gzip"),
            ("POST", "/v1/price", ["x-mine", "chunked"], 501, "x-mine"),
            ("POST", "/v1/explain", ["deflate,chunked"], 501, "deflate"),
        ]
        for method, path, codings, status, coding in cases:
            for content_type in ("application/json", "text/csv"):
                with self.subTest(path=path, codings=codings, content_type=content_type):
                    head = b"%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: %s\r\n" % (
                        method.encode(), path.encode(), content_type.encode())
                    for c in codings:
                        head += b"Transfer-Encoding: %s\r\n" % c.encode()
                    body = chunk if codings[-1].endswith("chunked") else smuggled
                    answer = self.server.raw(head + b"\r\n" + body, end=False)
                    got, headers, rest = raw_answer(answer)
                    self.assertEqual(got, status, answer)
                    self.assertEqual(headers.get("connection"), "close")
                    self.assertNotIn(b"HTTP/1.1", rest)  # one answer only
                    if coding:
                        self.assertIn("'%s'" % coding, error_of(rest)[0])

    def test_chunked_alone_is_read(self):
        body = read(example("claims.csv"))
        for codings in (["chunked"], ["identity, chunked"], ["Chunked"]):
            with self.subTest(codings=codings):
                head = b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/csv\r\nConnection: close\r\n"
                for c in codings:
                    head += b"Transfer-Encoding: %s\r\n" % c.encode()
                answer = self.server.raw(head + b"\r\n%x\r\n%s\r\n0\r\n\r\n" % (len(body), body))
                self.assertEqual(status_of(answer), 200, answer[:300])


class Expect(OneServerTest):
    def expecting(self, length, path="/v1/price"):
        """A connection that sent the head of a claim of length bytes."""
        s = socket.create_connection(("127.0.0.1", self.server.port), timeout=30)
        s.sendall(b"POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                  b"Expect: 100-continue\r\nContent-Length: %d\r\n\r\n" % (path.encode(), length))
        return s

    def test_a_claim_over_the_limit_is_refused_before_its_body(self):
        for path in ("/v1/price", "/v1/explain"):
            with self.subTest(path=path), self.expecting(64 * 1024 + 1, path) as s:
                head = read_head(s)
                self.assertEqual(status_of(head), 413, head)
                rest = receive_all(s, GUARD)  # the body of the 413, then the close
                self.assertIn("over 65536 bytes", error_of(rest)[0])

    def test_a_claim_within_the_limit_gets_100_then_its_answer(self):
        claim = first_claim()
        with self.expecting(len(claim)) as s:
            self.assertEqual(status_of(read_head(s)), 100)
            s.sendall(claim)
            head = read_head(s)
            self.assertEqual(status_of(head), 200)
            length = int(raw_answer(head)[1]["content-length"])
            self.assertEqual(s.recv(length, socket.MSG_WAITALL), first_row())


class SecondSignal(unittest.TestCase):
    def test_a_second_signal_stops_without_the_grace(self):
        for first, second in ((signal.SIGTERM, signal.SIGINT), (signal.SIGINT, signal.SIGINT),
                              (signal.SIGTERM, signal.SIGTERM)):
            with self.subTest(first=first, second=second), \
                    Server("--grace", "3600", "--request-timeout", "3600") as server:
                # A claim whose body never comes: in flight until the grace ends.
                stalled = socket.create_connection(("127.0.0.1", server.port), timeout=30)
                stalled.sendall(b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                b"Expect: 100-continue\r\nContent-Length: 100\r\n\r\n")
                self.assertEqual(status_of(read_head(stalled)), 100)  # its head was read
                stalled.sendall(b"{")
                server.proc.send_signal(first)
                wait_until_refused(server.port)  # the first signal was taken
                self.assertIsNone(server.proc.poll())  # the grace goes on for the stalled claim
                server.proc.send_signal(second)
                # A guard against a hang; the grace is an hour.
                self.assertEqual(server.proc.wait(timeout=60), 0)
                server.kill()  # gathers the rest of its standard error
                self.assertEqual([line for line in server.lines if "second signal" in line],
                                 ["kvpay serve: a second signal: stopping now, without waiting for requests "
                                  "in flight"])
                stalled.close()


def wait_until_refused(port, guard=60):
    """Returns once nothing accepts on port any more (the listening socket
    closed); each attempt waits for the server's answer to a connect. The
    guard only stops a hang."""
    deadline = time.monotonic() + guard
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=10).close()
        except (ConnectionRefusedError, ConnectionResetError):
            return
    raise AssertionError("the server still accepts on port %d" % port)


class RefusedClaims(OneServerTest):
    def test_a_refused_claim_keeps_its_id_and_names_its_key(self):
        claim = json.loads(first_claim())
        claim.pop("id")
        cases = [  # (the claim's JSON, id, field)
            ('{"id": "c1", "day_count": "x1"}', "c1", "day_count"),
            ('{"day_count": "x1", "id": "c2"}', "c2", "day_count"),
            ('{"id": 17, "nonsense": 1}', "17", "nonsense"),
            (json.dumps(dict(claim, nonsense=1)), None, "nonsense"),
            ('{"id": "c3", "ag\\u0065x": 1}', "c3", "agex"),
            ('{"id": "c4", "nonsense": 1, "other": 2}', "c4", None),
            ('{"id": "c6", "": 1, "other": 2}', "c6", None),
            ('{"id": "c5", "age": 1, "age": 2}', "c5", None),
            ('{"id": [1], "age": 1}', None, "id"),
        ]
        for text, claim_id, field in cases:
            line = text.encode() + b"\n"
            for path in ("/v1/price", "/v1/explain"):
                with self.subTest(claim=text, path=path):
                    status, _, body = self.server.request("POST", path, line, JSON)
                    self.assertEqual(status, 422, body)
                    answer = json.loads(body)
                    row = json.loads(tool("price", "--quiet", "--input-format", "jsonl",
                                          "--output-format", "jsonl", stdin=line))
                    self.assertEqual(answer["error"], row["error"])
                    self.assertEqual(answer.get("id"), claim_id)
                    self.assertEqual(answer.get("id"), row.get("id"))
                    self.assertEqual(answer.get("field"), field)

    def test_a_byte_order_mark_before_the_claim_is_skipped(self):
        claim = first_claim()
        expected = first_row()
        status, _, body = self.server.price(b"\xef\xbb\xbf" + claim)
        self.assertEqual((status, body), (200, expected))
        status, _, explained = self.server.request("POST", "/v1/explain", b"\xef\xbb\xbf" + claim, JSON)
        self.assertEqual(status, 200)
        self.assertEqual(explained, self.server.request("POST", "/v1/explain", claim, JSON)[2])
        # Only one mark, and only before the claim.
        for body in (b"\xef\xbb\xbf\xef\xbb\xbf" + claim, claim.rstrip(b"\n") + b"\xef\xbb\xbf"):
            with self.subTest(body=body[:8]):
                self.assertEqual(self.server.price(body)[0], 400)


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
