"""`kvpay serve` stops on SIGTERM or SIGINT: it stops accepting, lets the
requests in flight finish (a batch included) for at most --grace seconds,
and exits 0."""

import os
import signal
import socket
import tempfile
import time
import unittest

from serve_support import GUARD, AnswerReader, Server, dechunk, example, priced, read, read_head, receive_all, status_of


def connect_refused(port):
    """True once nothing accepts on port: refused, or reset when the
    listening socket closed with the attempt in its backlog."""
    try:
        socket.create_connection(("127.0.0.1", port), timeout=GUARD).close()
        return False
    except (ConnectionRefusedError, ConnectionResetError):
        return True


class Shutdown(unittest.TestCase):
    def test_a_batch_in_flight_completes(self):
        body = read(example("claims.jsonl")) * 200  # 9,400 claims
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "claims.jsonl")
            with open(path, "wb") as f:
                f.write(body)
            expected = priced(path, "jsonl")
        half = len(body) // 2
        for sig in (signal.SIGTERM, signal.SIGINT):
            # A grace that no batch outlasts: this is about the batch, not the
            # grace's end.
            with self.subTest(signal=sig), Server("--batch-jobs", "2", "--grace", "3600",
                                                  "--min-body-rate", "0") as server:
                s = socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
                reader = AnswerReader(s)
                s.sendall(b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-ndjson\r\n"
                          b"Connection: close\r\nContent-Length: %d\r\n\r\n" % len(body))
                s.sendall(body[:half])
                # The head of its answer says the batch is under way; it
                # cannot end before the rest of its body is sent.
                self.assertEqual(status_of(reader.wait_for_head()), 200)
                server.proc.send_signal(sig)
                deadline = time.monotonic() + GUARD
                while not connect_refused(server.port) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertTrue(connect_refused(server.port))
                s.sendall(body[half:])
                answer = reader.answer()
                s.close()
                # The server ends by itself once the batch is answered; a
                # second signal now would be one more than this test means.
                self.assertEqual(server.proc.wait(timeout=GUARD), 0)
                self.assertEqual(status_of(answer), 200)
                head, _, chunked = answer.partition(b"\r\n\r\n")
                self.assertEqual(dechunk(chunked), expected)

    def test_idle_connections_close_and_the_server_exits_at_once(self):
        # A grace far beyond the guard of stop(): waiting for the idle
        # connection would fail the test.
        with Server("--grace", "3600") as server:
            idle = socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
            idle.sendall(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            self.assertEqual(status_of(read_head(idle)), 200)
            self.assertEqual(server.stop(), 0)
            receive_all(idle)  # the rest of the answer, then closed by the server
            idle.close()

    def test_the_grace_ends_requests_that_do_not_finish(self):
        # The request would wait for its body far longer than the guard of
        # stop(); only the grace can end it in time.
        with Server("--grace", "1", "--request-timeout", "3600") as server:
            stalled = socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
            stalled.sendall(b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            b"Expect: 100-continue\r\nContent-Length: 100\r\n\r\n")
            # The interim answer says the server waits for this body.
            self.assertEqual(status_of(read_head(stalled)), 100)
            stalled.sendall(b"{")
            self.assertEqual(server.stop(), 0)
            stalled.close()


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
