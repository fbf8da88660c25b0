"""Batches of `kvpay serve` as ordinary clients send them: http.client
posting a large body whole before it reads a byte of the answer, the room
the answer may wait in on disk, bodies that come too slowly, and
connections that wait for a request while others bring one."""

import hashlib
import http.client
import os
import re
import resource
import socket
import subprocess
import tempfile
import time
import unittest

from serve_support import ARGS, GUARD, Server, example, read, receive_all, status_of

LINE = (r"kvpay serve: POST /v1/price (?P<status>\d{3}|-) \d+ \S+ ms rows=(?P<rows>\d+) "
        r"end=(?P<end>[a-z-]+) ")
CONTENT_TYPES = {"jsonl": "application/x-ndjson", "csv": "text/csv"}


def repeated_example(fmt, size, path):
    """The example claims of a format repeated into a file of at least size
    bytes (the CSV header once); returns the path."""
    lines = read(example("claims." + fmt)).splitlines(keepends=True)
    head, rows = (lines[0], b"".join(lines[1:])) if fmt == "csv" else (b"", b"".join(lines))
    with open(path, "wb") as f:
        f.write(head)
        for _ in range(size // len(rows) + 1):
            f.write(rows)
    return path


def digest_of_price(path):
    """(length, SHA-256) of what `kvpay price` writes for the file."""
    with subprocess.Popen([ARGS.kvpay, "price", "--quiet", path], stdout=subprocess.PIPE) as run:
        length, digest = drained(run.stdout)
    if run.returncode == 2:
        raise AssertionError("kvpay price %s failed" % path)
    return length, digest


def drained(stream):
    """(length, SHA-256) of what a file object gives until its end."""
    digest, length = hashlib.sha256(), 0
    while True:
        block = stream.read(1 << 20)
        if not block:
            return length, digest.hexdigest()
        length += len(block)
        digest.update(block)


def post_file(port, path, content_type):
    """POSTs the file as a batch with http.client, which sends the whole body
    before it reads the answer; returns (status, length, SHA-256, error) of
    the answer's body, error the exception that cut it short, if any."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=GUARD, blocksize=1 << 20)
    status, digest, length = None, hashlib.sha256(), 0
    try:
        with open(path, "rb") as body:
            conn.request("POST", "/v1/price", body=body,
                         headers={"Content-Type": content_type, "Content-Length": str(os.path.getsize(path))})
        res = conn.getresponse()
        status = res.status
        while True:
            block = res.read(1 << 20)
            if not block:
                break
            length += len(block)
            digest.update(block)
    except http.client.IncompleteRead as e:
        return status, length + len(e.partial), None, e
    except ConnectionError as e:  # reset while the body was still sent
        return status, length, None, e
    finally:
        conn.close()
    return status, length, digest.hexdigest(), None


def kernel_socket_buffers():
    """The most bytes the kernel's socket buffers of one loopback connection
    can hold: the largest receive buffer and the largest send buffer."""
    most = 0
    for name in ("tcp_rmem", "tcp_wmem"):
        with open("/proc/sys/net/ipv4/" + name) as f:
            most += int(f.read().split()[2])
    return most


class LargeBatches(unittest.TestCase):
    def test_a_client_that_sends_the_whole_body_first_gets_every_row(self):
        with tempfile.TemporaryDirectory() as work, Server() as server:
            for fmt, content_type in CONTENT_TYPES.items():
                with self.subTest(format=fmt):
                    path = repeated_example(fmt, 150_000_000, os.path.join(work, "claims." + fmt))
                    status, length, digest, error = post_file(server.port, path, content_type)
                    self.assertIsNone(error)
                    self.assertEqual(status, 200)
                    self.assertEqual((length, digest), digest_of_price(path),
                                     "the answer differs from the tool's output")
                    os.remove(path)

    def test_an_answer_past_the_spool_is_cut_off_visibly(self):
        # The answer is many times what memory, the kernel's buffers and the
        # spool may hold while the client sends its body: it must outgrow them.
        with tempfile.TemporaryDirectory() as work, Server("--max-spool", "1048576", "--access-log") as server:
            path = repeated_example("jsonl", 4 * kernel_socket_buffers() + (64 << 20),
                                    os.path.join(work, "claims.jsonl"))
            expected_length, _ = digest_of_price(path)
            # The client sees the answer end short, or its connection reset
            # while it still sends the body; never an answer that looks whole.
            status, length, _, error = post_file(server.port, path, CONTENT_TYPES["jsonl"])
            self.assertIsInstance(error, (http.client.IncompleteRead, ConnectionError))
            self.assertIn(status, (200, None))
            self.assertLess(length, expected_length)
            line = server.wait_for_line(LINE)
            self.assertEqual((line["status"], line["end"]), ("200", "failed"))

    def test_the_spool_in_use_is_counted_and_given_back(self):
        def spooled(server):
            text = server.request("GET", "/metrics")[2].decode()
            return int(re.search(r"^kvpay_batch_spool_bytes (\d+)$", text, re.M).group(1))

        def wait_for(server, done):
            deadline = time.monotonic() + GUARD
            while not done(spooled(server)):
                self.assertLess(time.monotonic(), deadline, "the spool in use never changed as it must")
                time.sleep(0.05)

        with tempfile.TemporaryDirectory() as work, Server() as server:
            # An answer many times what memory and the kernel's buffers hold
            # while its client does not read: some of it must wait on disk.
            path = repeated_example("jsonl", 4 * kernel_socket_buffers() + (64 << 20),
                                    os.path.join(work, "claims.jsonl"))
            expected = digest_of_price(path)
            s = socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
            with open(path, "rb") as body:
                s.sendall(b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-ndjson\r\n"
                          b"Connection: close\r\nContent-Length: %d\r\n\r\n" % os.path.getsize(path))
                s.sendfile(body)
            wait_for(server, lambda n: n > 0)
            answer = http.client.HTTPResponse(s, method="POST")
            answer.begin()
            self.assertEqual(answer.status, 200)
            self.assertEqual(drained(answer), expected)
            s.close()
            wait_for(server, lambda n: n == 0)

    def test_no_room_for_the_answer_is_507_before_it_begins(self):
        claims = read(example("claims.jsonl"))
        with tempfile.TemporaryDirectory() as work:
            spool = os.path.join(work, "spool")
            os.mkdir(spool)
            with Server("--spool-dir", spool) as server:
                for present, expected in ((False, 507), (True, 200)):
                    with self.subTest(spool_dir_present=present):
                        if present:
                            os.mkdir(spool)
                        else:
                            os.rmdir(spool)
                        status, _, body = server.request("POST", "/v1/price", claims,
                                                         {"Content-Type": CONTENT_TYPES["jsonl"]})
                        self.assertEqual(status, expected)
                        if expected == 507:
                            self.assertIn(b"no room to hold the answer", body)

    def test_a_spool_dir_that_cannot_be_used_is_refused_at_the_start(self):
        run = subprocess.run([ARGS.kvpay, "serve", "--listen", "127.0.0.1:0", "--spool-dir", "/nonexistent/dir"],
                             capture_output=True, timeout=GUARD)
        self.assertEqual(run.returncode, 2)
        self.assertRegex(run.stderr.decode(), r"^kvpay serve: --spool-dir /nonexistent/dir: cannot make a file")


class SlowBodies(unittest.TestCase):
    HEAD = (b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-ndjson\r\n"
            b"Content-Length: 1000000\r\n\r\n")

    def test_a_body_under_the_least_rate_is_ended_and_its_place_freed(self):
        claim = read(example("claims.jsonl")).splitlines(keepends=True)[0]
        # A rate no client reaches: a body held back falls under it as soon
        # as its first window ends.
        options = ("--min-body-rate", "1000000000000", "--min-body-rate-window", "1", "--max-batches", "1",
                   "--access-log")
        cases = (
            # (what of the body is sent, the status the client sees, end)
            ("nothing", b"", 408),
            ("a first claim", claim, 200),
        )
        for name, sent, status in cases:
            with self.subTest(sent=name), Server(*options) as server:
                s = socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
                s.sendall(self.HEAD + sent)
                answer = receive_all(s)
                s.close()
                self.assertEqual(status_of(answer), status)
                if status == 408:
                    self.assertIn(b"slower than 1000000000000 bytes a second", answer)
                else:
                    self.assertFalse(answer.endswith(b"\r\n0\r\n\r\n"), "a cut-off answer looks complete")
                line = server.wait_for_line(LINE)
                self.assertEqual((line["status"], line["end"]), (str(status), "complete" if status == 408
                                                                 else "timeout"))
                # The only place among the batches is free again.
                got, _, _ = server.request("POST", "/v1/price", claim, {"Content-Type": CONTENT_TYPES["jsonl"]})
                self.assertEqual(got, 200)


class IdleConnections(unittest.TestCase):
    def test_connections_waiting_for_a_request_do_not_hold_up_others(self):
        idle_count = 1100
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        wanted = 2 * idle_count + 256
        if hard != resource.RLIM_INFINITY and hard < wanted:
            self.skipTest("needs %d descriptors, the hard limit is %d" % (wanted, hard))
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, wanted), hard))
        try:
            # Waits no deadline ends within the test, however slow it is.
            with Server("--request-timeout", "3600", "--idle-timeout", "3600") as server:
                idle = [socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
                        for _ in range(idle_count)]
                try:
                    self.assertEqual(server.request("GET", "/healthz")[0], 200)
                finally:
                    for s in idle:
                        s.close()
        finally:
            resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
