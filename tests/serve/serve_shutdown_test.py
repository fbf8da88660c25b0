"""`kvpay serve` stops on SIGTERM or SIGINT: it stops accepting, lets the
requests in flight finish (a batch included) for at most --grace seconds,
and exits 0."""

import os
import signal
import socket
import tempfile
import threading
import time
import unittest

from serve_support import Server, example, priced, read, receive_all, status_of


def connect_refused(port):
    """True once nothing accepts on port: refused, or reset when the
    listening socket closed with the attempt in its backlog."""
    try:
        socket.create_connection(("127.0.0.1", port), timeout=2).close()
        return False
    except (ConnectionRefusedError, ConnectionResetError):
        return True


class Shutdown(unittest.TestCase):
    def test_a_batch_in_flight_completes(self):
        body = read(example("claims.jsonl")) * 1500  # 70,500 claims
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "claims.jsonl")
            with open(path, "wb") as f:
                f.write(body)
            expected = priced(path, "jsonl")
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig), Server("--batch-jobs", "2") as server:
                s = socket.create_connection(("127.0.0.1", server.port), timeout=60)
                s.sendall(b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-ndjson\r\n"
                          b"Connection: close\r\nContent-Length: %d\r\n\r\n" % len(body))
                # The answer is read while the body is sent, as a streaming
                # client must.
                received = []
                reading = s.dup()
                reader = threading.Thread(target=lambda: received.append(receive_all(reading, 60)))
                reader.start()
                half = len(body) // 2
                s.sendall(body[:half])  # the batch is under way
                time.sleep(0.2)
                server.proc.send_signal(sig)
                deadline = time.monotonic() + 10
                while not connect_refused(server.port) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertTrue(connect_refused(server.port))
                s.sendall(body[half:])
                reader.join(timeout=60)
                s.close()
                reading.close()
                self.assertEqual(server.stop(timeout=30), 0)
                answer = received[0]
                self.assertEqual(status_of(answer), 200)
                head, _, chunked = answer.partition(b"\r\n\r\n")
                self.assertEqual(dechunk(chunked), expected)

    def test_idle_connections_close_and_the_server_exits_at_once(self):
        with Server("--grace", "30") as server:
            idle = socket.create_connection(("127.0.0.1", server.port), timeout=10)
            idle.sendall(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            self.assertEqual(status_of(idle.recv(65536)), 200)
            started = time.monotonic()
            self.assertEqual(server.stop(timeout=20), 0)
            self.assertLess(time.monotonic() - started, 20)
            self.assertEqual(receive_all(idle, 2), b"")  # closed by the server
            idle.close()

    def test_the_grace_ends_requests_that_do_not_finish(self):
        with Server("--grace", "1", "--request-timeout", "60") as server:
            stalled = socket.create_connection(("127.0.0.1", server.port), timeout=10)
            stalled.sendall(b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            b"Content-Length: 100\r\n\r\n{")
            time.sleep(0.2)
            self.assertEqual(server.stop(timeout=20), 0)
            stalled.close()


def dechunk(data):
    out = bytearray()
    while True:
        size_line, _, rest = data.partition(b"\r\n")
        size = int(size_line.split(b";")[0], 16)
        if size == 0:
            return bytes(out)
        out += rest[:size]
        data = rest[size + 2:]


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
