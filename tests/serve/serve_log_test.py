"""`kvpay serve --access-log` writes one line for every request when it
ends, however it ends: answered whole, left by its client, past a
deadline, or cut off by the shutdown; each line begins with an RFC 3339
time and says the rows answered and why the request ended. The shutdown
says when it begins and what its grace cut off."""

import json
import signal
import socket
import struct
import threading
import unittest

from serve_support import GUARD, Server, example, generated, priced, read, read_head, status_of

TIME = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z"
LINE = (r"^(?P<time>" + TIME + r") kvpay serve: (?P<method>\S+) (?P<path>\S+) (?P<status>\d{3}|-) "
        r"(?P<bytes>\d+) \d+\.\d{3} ms rows=(?P<rows>\d+) end=(?P<end>[a-z-]+) id=(?P<id>\S+)$")
BATCH_HEAD = (b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-ndjson\r\n"
              b"Content-Length: %d\r\n\r\n")


def batch_body(rows):
    return generated(rows, "jsonl", bad_rows="0")


def sweep_body(claim, values):
    """A sweep of claim's day_count over values."""
    return json.dumps({"claim": json.loads(claim), "column": "day_count", "values": values}).encode()


def rows_in(chunked):
    """The whole rows in the part of a chunked answer that arrived."""
    out = bytearray()
    data = chunked
    while True:
        size_line, found, rest = data.partition(b"\r\n")
        if not found:
            break
        size = int(size_line.split(b";")[0], 16)
        if size == 0:
            break
        out += rest[:size]
        if len(rest) < size + 2:
            break
        data = rest[size + 2:]
    return out.count(b"\n")


def read_rows(sock, wanted):
    """Reads the answer's head and then until at least wanted rows came;
    returns what came after the head."""
    head = read_head(sock)
    if status_of(head) != 200:
        raise AssertionError("not answered 200: %r" % head)
    body = b""
    while rows_in(body) < wanted:
        got = sock.recv(65536)
        if not got:
            raise AssertionError("closed after %d rows" % rows_in(body))
        body += got
    return body


class Lines(unittest.TestCase):
    def test_requests_answered_whole(self):
        claim = read(example("claims.jsonl")).splitlines()[0]
        with Server("--access-log") as server:
            cases = [  # (method, path, body, headers, status, rows)
                ("GET", "/healthz", None, {}, "200", 0),
                ("POST", "/v1/price", claim, {"Content-Type": "application/json"}, "200", 1),
                ("POST", "/v1/price", b"{", {"Content-Type": "application/json"}, "400", 0),
                ("POST", "/v1/price", read(example("claims.jsonl")),
                 {"Content-Type": "application/x-ndjson"}, "200",
                 len(priced(example("claims.jsonl"), "jsonl").splitlines())),
                ("GET", "/nowhere", None, {}, "404", 0),
                # A sweep answers one row for each of its points.
                ("POST", "/v1/sweep", sweep_body(claim, [1, 5, 9]),
                 {"Content-Type": "application/json"}, "200", 3),
            ]
            for method, path, body, headers, status, rows in cases:
                with self.subTest(method=method, path=path, status=status):
                    before = len(server.lines)
                    got, _, answer = server.request(method, path, body, headers)
                    self.assertEqual(str(got), status)
                    line = server.wait_for_line(LINE, after=before)
                    self.assertEqual((line["method"], line["path"], line["status"], line["end"]),
                                     (method, path, status, "complete"))
                    self.assertEqual(int(line["rows"]), rows)
                    self.assertEqual(int(line["bytes"]), len(answer))


class BatchesCutOff(unittest.TestCase):
    """A batch whose answer has begun, ended before it is whole."""

    def start_batch(self, server, body, rows):
        """A batch sent in part, its answer read until rows came."""
        s = socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
        s.sendall(BATCH_HEAD % len(body) + body[:len(body) // 2])
        return s, read_rows(s, rows)

    def test_a_client_that_leaves(self):
        body = batch_body(20000)
        for how in ("close", "reset"):
            with self.subTest(how=how), Server("--access-log", "--batch-jobs", "2") as server:
                s, _ = self.start_batch(server, body, 100)
                if how == "reset":
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                s.close()
                line = server.wait_for_line(LINE)
                self.assertEqual((line["method"], line["status"], line["end"]), ("POST", "200", "client-left"))
                self.assertGreaterEqual(int(line["rows"]), 100)
                self.assertLess(int(line["rows"]), 20000)

    def test_a_body_that_stops(self):
        body = batch_body(20000)
        with Server("--access-log", "--batch-jobs", "2", "--idle-timeout", "1") as server:
            s, _ = self.start_batch(server, body, 100)
            line = server.wait_for_line(LINE)
            self.assertEqual((line["status"], line["end"]), ("200", "timeout"))
            self.assertGreaterEqual(int(line["rows"]), 100)
            s.close()

    def test_the_grace_cuts_a_batch_off(self):
        body = batch_body(20000)
        with Server("--access-log", "--batch-jobs", "2", "--grace", "1") as server:
            s, received = self.start_batch(server, body, 100)
            rest = []
            reader = threading.Thread(target=lambda: rest.append(read_to_end(s)))
            reader.start()
            server.proc.send_signal(signal.SIGTERM)
            server.wait_for_line(r"^kvpay serve: stopping: 1 request in flight, waiting at most 1 s$")
            server.wait_for_line(r"^kvpay serve: the grace of 1 s is over: cutting off 1 request in flight$")
            line = server.wait_for_line(LINE)
            self.assertEqual(server.proc.wait(timeout=GUARD), 0)
            reader.join(timeout=GUARD)
            s.close()
            self.assertEqual((line["status"], line["end"]), ("200", "shutdown"))
            got = rows_in(received + rest[0])
            # The rows the log counts went to the client; the last of them
            # may have been cut part way.
            self.assertGreaterEqual(int(line["rows"]), 100)
            self.assertLessEqual(int(line["rows"]), got)
            self.assertLess(got, 20000)

    def test_a_shutdown_that_waits_for_nothing_says_so(self):
        with Server("--access-log") as server:
            self.assertEqual(server.stop(), 0)
            self.assertIn("kvpay serve: stopping: 0 requests in flight, waiting at most 10 s", server.lines)
            self.assertFalse([line for line in server.lines if "cutting off" in line])


def read_to_end(sock):
    out = bytearray()
    while True:
        try:
            got = sock.recv(65536)
        except OSError:
            break
        if not got:
            break
        out += got
    return bytes(out)


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
