"""`kvpay serve` under load and under hostile clients, all on 127.0.0.1:
many keep-alive clients at once, malformed and abusive requests, slow and
vanishing clients, the connection and batch limits. After each hostile
request the service still answers and prices a claim correctly."""

import os
import random
import re
import select
import socket
import tempfile
import threading
import time
import unittest

from serve_support import (GUARD, AnswerReader, Server, dechunk, example, priced, read, read_head, receive_all,
                           status_of)

JSON = {"Content-Type": "application/json"}
NDJSON = {"Content-Type": "application/x-ndjson"}


def claims_and_rows():
    claims = read(example("claims.jsonl")).splitlines(keepends=True)
    rows = priced(example("claims.jsonl"), "jsonl").splitlines(keepends=True)
    return claims, rows


def request_bytes(method, path, body=b"", headers=()):
    head = "%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\n" % (method, path)
    for name, value in headers:
        head += "%s: %s\r\n" % (name, value)
    if body or method == "POST":
        head += "Content-Length: %d\r\n" % len(body)
    return head.encode() + b"\r\n" + body


class KeepAliveClient:
    """One keep-alive connection that sends a request's bytes and reads one
    answer (headers, then Content-Length bytes): far less work per request
    than http.client, so that the test measures the server, not Python."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=GUARD)
        self.pending = b""

    def exchange(self, request):
        self.sock.sendall(request)
        while b"\r\n\r\n" not in self.pending:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("closed by the server")
            self.pending += chunk
        head, _, rest = self.pending.partition(b"\r\n\r\n")
        length = int(re.search(rb"\r\ncontent-length: *(\d+)", head, re.I).group(1))
        while len(rest) < length:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("closed by the server")
            rest += chunk
        self.pending = rest[length:]
        return status_of(head), rest[:length]

    def close(self):
        self.sock.close()


def repeated_examples(times):
    """A large JSON Lines body made of the example claims, in a moment."""
    return read(example("claims.jsonl")) * times


def priced_bytes(data, output_format):
    """What the tool writes for the claims in data."""
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "claims.jsonl")
        with open(path, "wb") as f:
            f.write(data)
        return priced(path, output_format)


class Load(unittest.TestCase):
    def test_64_clients_500_keep_alive_requests_each(self):
        claims, rows = claims_and_rows()
        requests = [request_bytes("POST", "/v1/price", c, [("Content-Type", "application/json")])
                    for c in claims]
        wrong = []
        with Server() as server:
            def client(number):
                conn = KeepAliveClient(server.port)
                try:
                    for i in range(500):
                        k = (number * 7 + i) % len(claims)
                        status, body = conn.exchange(requests[k])
                        if status != 200 or body != rows[k]:
                            wrong.append((number, i, status, body[:200]))
                            return
                except Exception as e:  # noqa: BLE001 - any failure is a wrong answer
                    wrong.append((number, repr(e)))
                finally:
                    conn.close()

            threads = [threading.Thread(target=client, args=(n,)) for n in range(64)]
            for t in threads:
                t.start()
            deadline = time.monotonic() + GUARD
            for t in threads:
                t.join(timeout=max(deadline - time.monotonic(), 0))
            self.assertFalse(any(t.is_alive() for t in threads))
            self.assertEqual(wrong, [])
            self.assertEqual(server.stop(), 0)


class HostileServer(unittest.TestCase):
    """A server for one class of hostile clients."""

    options = ()

    @classmethod
    def setUpClass(cls):
        cls.claims, cls.rows = claims_and_rows()
        cls.server = Server(*cls.options)

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()

    def assert_still_serving(self):
        self.assertEqual(self.server.request("GET", "/healthz")[0], 200)
        status, _, body = self.server.price(self.claims[3])
        self.assertEqual((status, body), (200, self.rows[3]))


class Hostile(HostileServer):
    def test_malformed_requests_are_refused_whole(self):
        cases = [
            ("request line of megabytes", b"GET /" + b"a" * (2 << 20) + b" HTTP/1.1\r\n\r\n", 431),
            ("header of megabytes", b"GET /healthz HTTP/1.1\r\nX-A: " + b"b" * (2 << 20) + b"\r\n\r\n", 431),
            ("many header lines", b"GET /healthz HTTP/1.1\r\n" + b"X-A: b\r\n" * 20000 + b"\r\n", 431),
            ("invalid UTF-8 in the path", b"GET /\xff\xfe\xfd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404),
            ("invalid UTF-8 in a header", b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Note: \xff\xfe\r\n\r\n", 200),
            ("NUL in the path", b"GET /\x00 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400),
            ("NUL in a header", b"GET /healthz HTTP/1.1\r\nHost: a\x00b\r\n\r\n", 400),
            ("NUL bytes in a claim", request_bytes("POST", "/v1/price", b'{"id": "\x00"}',
                                                   [("Content-Type", "application/json")]), 400),
            ("not HTTP at all", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + bytes(range(256)), 400),
            ("bad chunk size", b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                               b"Transfer-Encoding: chunked\r\n\r\nZZ\r\n{}\r\n0\r\n\r\n", 400),
            ("bad chunk size in a batch", b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                          b"application/x-ndjson\r\nTransfer-Encoding: chunked\r\n\r\n"
                                          b"-5\r\nabc\r\n0\r\n\r\n", 400),
            ("chunk size overflowing", b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json"
                                       b"\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n", 400),
            ("two content lengths", b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json"
                                    b"\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400),
            ("huge content length", b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json"
                                    b"\r\nContent-Length: 99999999999999999999\r\n\r\n{}", 400),
            ("claim body over its limit", request_bytes("POST", "/v1/price", b"{" + b" " * 70000 + b"}",
                                                        [("Content-Type", "application/json")]), 413),
        ]
        for name, data, status in cases:
            with self.subTest(name):
                self.assertEqual(status_of(self.server.raw(data)), status)
                self.assert_still_serving()

    def test_a_body_longer_than_its_length_is_read_as_the_next_request(self):
        data = request_bytes("POST", "/v1/price", self.claims[1], [("Content-Type", "application/json")])
        answer = self.server.raw(data + b"garbage that is no request\r\n\r\n")
        self.assertEqual(status_of(answer), 200)
        self.assertIn(self.rows[1], answer)
        second = answer[answer.index(self.rows[1]) + len(self.rows[1]):]
        self.assertEqual(status_of(second), 400)
        self.assert_still_serving()

    def test_a_client_that_vanishes_mid_request_costs_nothing(self):
        whole = request_bytes("POST", "/v1/price", self.claims[2], [("Content-Type", "application/json")])
        batch = request_bytes("POST", "/v1/price", read(example("claims.jsonl")),
                              [("Content-Type", "application/x-ndjson")])
        for data in (whole, batch):
            for cut in (1, 20, len(data) // 2, len(data) - 1):
                with socket.create_connection(("127.0.0.1", self.server.port), timeout=GUARD) as s:
                    s.sendall(data[:cut])
        self.assert_still_serving()

    def test_2000_connections_opened_and_dropped(self):
        for round_ in range(4):
            sockets = []
            for i in range(500):
                s = socket.create_connection(("127.0.0.1", self.server.port), timeout=GUARD)
                if i % 3 == 0:  # dropped with a reset
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
                if i % 3 == 1:
                    s.sendall(b"GET /hea")
                sockets.append(s)
            for s in sockets:
                s.close()
        self.assert_still_serving()

    def test_random_bytes(self):
        rng = random.Random(42)
        for i in range(60):
            size = rng.choice([1, 7, 64, 1000, 20000])
            data = bytes(rng.getrandbits(8) for _ in range(size))
            if i % 2:
                data = b"POST /v1/price HTTP/1.1\r\n" + data
            answer = self.server.raw(data)
            self.assertIn(status_of(answer), (None, 400, 404, 405, 408, 413, 415, 431))
        self.assert_still_serving()


class LateClients(HostileServer):
    # A server of its own, with a short request timeout that no other test's
    # requests must beat.
    options = ("--request-timeout", "2")

    def test_a_body_shorter_than_its_length_is_408(self):
        data = request_bytes("POST", "/v1/price", self.claims[0], [("Content-Type", "application/json")])[:-10]
        self.assertEqual(status_of(self.server.raw(data, end=False)), 408)
        self.assert_still_serving()

    def test_a_client_sending_one_byte_a_second_is_cut_off_and_others_are_answered(self):
        data = request_bytes("GET", "/healthz")
        answer, sent = b"", 0
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=GUARD) as slow:
            while sent < len(data):
                slow.sendall(data[sent:sent + 1])
                sent += 1
                # Others are answered while this request trickles in.
                self.assertEqual(self.server.request("GET", "/healthz")[0], 200)
                # A byte a second, until the server answers.
                if select.select([slow], [], [], 1)[0]:
                    answer = receive_all(slow)
                    break
        self.assertEqual(status_of(answer), 408)
        self.assertLess(sent, len(data))
        self.assert_still_serving()


class Limits(unittest.TestCase):
    def test_connections_over_the_limit_wait_in_the_backlog_while_none_is_idle(self):
        claims, _ = claims_and_rows()
        # (Held batches that are never cut off, however slow the test.)
        with Server("--max-connections", "4", "--idle-timeout", "3600", "--min-body-rate", "0") as server:
            held = [socket.create_connection(("127.0.0.1", server.port), timeout=GUARD) for _ in range(4)]
            for s in held:  # each has a batch under way, so all four are open and none is idle
                s.sendall(b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-ndjson\r\n"
                          b"Content-Length: 100000\r\n\r\n" + claims[0])
                self.assertEqual(status_of(read_head(s)), 200)
            waiting = socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
            waiting.sendall(request_bytes("GET", "/healthz"))
            # Nothing comes while the four are open (an answer within this
            # half second could only be a fault; none ever comes while they are).
            waiting.settimeout(0.5)
            with self.assertRaises(socket.timeout):
                waiting.recv(65536)
            held.pop().close()
            waiting.settimeout(GUARD)
            self.assertEqual(status_of(read_head(waiting)), 200)
            for s in held + [waiting]:
                s.close()

    def test_batches_over_the_limit_are_503_and_single_claims_go_on(self):
        claims, rows = claims_and_rows()
        # (A stalled batch that is never cut off, however slow the test.)
        with Server("--max-batches", "1", "--idle-timeout", "3600", "--min-body-rate", "0") as server:
            stalled = socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
            stalled.sendall(b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-ndjson\r\n"
                            b"Content-Length: 100000\r\n\r\n" + claims[0])
            # The head of its answer says the stalled batch holds the only
            # place.
            self.assertEqual(status_of(read_head(stalled)), 200)
            status, headers, _ = server.request("POST", "/v1/price", claims[0],
                                                {"Content-Type": "application/x-ndjson"})
            self.assertEqual(status, 503)
            self.assertEqual(headers.get("retry-after"), "1")
            self.assertEqual(server.price(claims[1])[2], rows[1])
            stalled.close()

    def test_large_batches_one_after_another_on_one_connection(self):
        claims, rows = claims_and_rows()
        big = repeated_examples(400)
        expected = priced_bytes(big, "jsonl")
        with Server() as server:
            conn = server.connection()
            for _ in range(2):
                status, headers, body = server.request("POST", "/v1/price", big, NDJSON, conn)
                self.assertEqual((status, headers.get("transfer-encoding")), (200, "chunked"))
                self.assertTrue(body == expected, "the answer differs from the tool's output")
            self.assertEqual(server.price(claims[0], conn)[::2], (200, rows[0]))
            conn.close()

    def test_a_client_that_stops_reading_a_large_answer_is_cut_off_and_its_place_freed(self):
        claims, rows = claims_and_rows()
        big = repeated_examples(1000)
        # The answer, many times what the sockets hold, cannot end while the
        # client does not read: only the idle timeout frees the place. It is
        # long enough for the one request that must see the place taken.
        with Server("--idle-timeout", "5", "--max-batches", "1") as server:
            stuck = socket.socket()
            stuck.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
            stuck.settimeout(GUARD)
            stuck.connect(("127.0.0.1", server.port))

            def send_body():
                try:
                    stuck.sendall(request_bytes("POST", "/v1/price", big, NDJSON.items()))
                except OSError:  # cut off before all of it was taken
                    pass

            sender = threading.Thread(target=send_body)
            sender.start()
            # The head of its answer says the batch holds the only place...
            self.assertEqual(status_of(read_head(stuck)), 200)
            self.assertEqual(server.request("POST", "/v1/price", claims[0], NDJSON)[0], 503)
            # ... until its answer's write outlasts the idle timeout; then the
            # place is free.
            status, deadline = 503, time.monotonic() + GUARD
            while status != 200 and time.monotonic() < deadline:
                time.sleep(0.1)
                status, _, body = server.request("POST", "/v1/price", claims[0], NDJSON)
            self.assertEqual((status, body), (200, rows[0]))
            answer = receive_all(stuck)
            self.assertFalse(answer.endswith(b"\r\n0\r\n\r\n"), "a cut-off answer looks complete")
            sender.join(timeout=GUARD)
            stuck.close()

    def test_single_claims_are_answered_while_a_large_batch_runs(self):
        claims, rows = claims_and_rows()
        big = repeated_examples(1000)
        expected = priced_bytes(big, "jsonl")
        # The batch's last line is held back until the single claims are
        # answered, so they are answered while it runs (and never cut off
        # for the pause, however long they take).
        bulk, last = big[:-len(claims[-1])], claims[-1]
        with Server("--batch-jobs", "1", "--idle-timeout", "3600", "--min-body-rate", "0") as server:
            s = socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
            reader = AnswerReader(s)
            s.sendall(b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-ndjson\r\n"
                      b"Connection: close\r\nContent-Length: %d\r\n\r\n" % len(big))
            sender = threading.Thread(target=s.sendall, args=(bulk,))
            sender.start()
            self.assertEqual(status_of(reader.wait_for_head()), 200)
            for i in range(20):
                status, _, body = server.price(claims[i % len(claims)])
                self.assertEqual((status, body), (200, rows[i % len(claims)]))
            sender.join(timeout=GUARD)
            self.assertFalse(sender.is_alive())
            s.sendall(last)
            answer = reader.answer()
            s.close()
            self.assertEqual(status_of(answer), 200)
            self.assertTrue(dechunk(answer.partition(b"\r\n\r\n")[2]) == expected,
                            "the answer differs from the tool's output")


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
