"""What the tests of `kvpay serve` share: their command line, a server
started on a free port of 127.0.0.1 and always stopped, requests over
http.client or a raw socket, and the tool's own output to compare with."""

import argparse
import http.client
import json
import os
import re
import select
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest


class _Paths:
    kvpay = None
    examples = None
    generator = None
    source = None


ARGS = _Paths()

# The longest wait for anything the server should do at once: it bounds a
# hang and is never reached otherwise, however slow or loaded the machine.
GUARD = 120


def example(name):
    return os.path.join(ARGS.examples, name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tool(*args, stdin=None):
    """Runs the tool; returns its stdout bytes (its exit status is not 2)."""
    run = subprocess.run([ARGS.kvpay, *args], input=stdin, capture_output=True, timeout=GUARD)
    if run.returncode == 2:
        raise AssertionError("kvpay %s failed: %s" % (" ".join(args), run.stderr.decode()))
    return run.stdout


def priced(path, output_format):
    """What `kvpay price` writes for the file, in the format given."""
    return tool("price", "--quiet", "--output-format", output_format, path)


def generated(rows, fmt, seed=7, bad_rows="0.05"):
    """Claims from the project's generator, some of them unreadable."""
    run = subprocess.run([sys.executable, ARGS.generator, "--rows", str(rows), "--seed", str(seed),
                          "--format", fmt, "--bad-rows", bad_rows], capture_output=True, check=True,
                         timeout=GUARD)
    return run.stdout


class Server:
    """`kvpay serve` on a free port of 127.0.0.1, with the options given;
    stopped (killed if it must be) when the with-block ends. With
    client_tls (an ssl.SSLContext), the server is to speak TLS, and its
    connections are made with that context."""

    def __init__(self, *options, client_tls=None):
        self.client_tls = client_tls
        self.proc = subprocess.Popen([ARGS.kvpay, "serve", "--listen", "127.0.0.1:0", *options],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, bufsize=0)
        self.first_line = self._first_line()
        prefix = "kvpay serve: listening on %s://127.0.0.1:" % ("https" if client_tls else "http")
        if not self.first_line.startswith(prefix):
            self.kill()
            raise AssertionError("unexpected first line: %r" % self.first_line)
        self.port = int(self.first_line[len(prefix):])
        self.lines = []
        self._said = threading.Condition()
        self._reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._reader.start()

    def _first_line(self):
        line = b""
        deadline = time.monotonic() + GUARD
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.proc.stderr], [], [], max(left, 0))
            if not ready:
                self.kill()
                raise AssertionError("the server did not start: %r" % line)
            byte = self.proc.stderr.read(1)
            if not byte:
                raise AssertionError("the server ended: %r" % line)
            line += byte
        return line.decode().rstrip("\n")

    def _read_stderr(self):
        for line in self.proc.stderr:
            with self._said:
                self.lines.append(line.decode("utf-8", "replace").rstrip("\n"))
                self._said.notify_all()
        with self._said:
            self._said.notify_all()

    def wait_for_line(self, pattern, timeout=GUARD, after=0):
        """The match of the first line of standard error, from the after-th
        on, that matches the regular expression, waiting for it to be
        written; fails when the server ends or timeout passes first."""
        regex = re.compile(pattern)
        seen = after
        deadline = time.monotonic() + timeout
        with self._said:
            while True:
                for line in self.lines[seen:]:
                    found = regex.search(line)
                    if found:
                        return found
                seen = len(self.lines)
                left = deadline - time.monotonic()
                if left <= 0 or not self._reader.is_alive():
                    raise AssertionError("no line matching %r in %r" % (pattern, self.lines))
                self._said.wait(left)

    def stop(self, sig=signal.SIGTERM, timeout=GUARD):
        """Signals the server and returns its exit status."""
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            return self.proc.wait(timeout=timeout)
        finally:
            self.kill()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if getattr(self, "_reader", None):
            self._reader.join(timeout=5)
        self.proc.stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    def connection(self, timeout=GUARD):
        if self.client_tls:
            return http.client.HTTPSConnection("127.0.0.1", self.port, timeout=timeout,
                                               context=self.client_tls)
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, path, body=None, headers=None, connection=None):
        """One request; returns (status, headers as a dict of lower-case
        names, body bytes)."""
        conn = connection or self.connection()
        try:
            conn.request(method, path, body=body, headers=headers or {})
            res = conn.getresponse()
            data = res.read()
            return res.status, {k.lower(): v for k, v in res.getheaders()}, data
        finally:
            if connection is None:
                conn.close()

    def price(self, claim, connection=None):
        return self.request("POST", "/v1/price", claim, {"Content-Type": "application/json"}, connection)

    def raw(self, data, end=True):
        """Sends bytes on a new connection, and ends its sending side unless
        end is false; returns what comes back until the server closes."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=GUARD) as s:
            try:
                s.sendall(data)
                if end:
                    s.shutdown(socket.SHUT_WR)
            except OSError:
                pass
            return receive_all(s)


def first_lines(args, count):
    """The first count lines the tool writes to standard error when run
    with args (a service, which is then stopped by SIGTERM and must exit
    0)."""
    run = subprocess.Popen([ARGS.kvpay, *args], stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        lines = [run.stderr.readline().decode() for _ in range(count)]
        run.send_signal(signal.SIGTERM)
        status = run.wait(timeout=GUARD)
    finally:
        if run.poll() is None:
            run.kill()
            run.wait()
        run.stderr.close()
    if status != 0:
        raise AssertionError("kvpay %s ended with %d" % (" ".join(args), status))
    return lines


def receive_all(s, guard=GUARD):
    """What arrives on a socket until the server closes it (or resets it);
    fails if it is still open after guard seconds."""
    out = bytearray()
    deadline = time.monotonic() + guard
    while True:
        s.settimeout(max(deadline - time.monotonic(), 0.001))
        try:
            chunk = s.recv(65536)
        except socket.timeout:
            raise AssertionError("the server had not closed the connection after %d s" % guard) from None
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    return bytes(out)


class AnswerReader:
    """Reads the answer arriving on a socket on a thread of its own, as a
    client that streams a batch must while it sends: first the head, which
    is there once the server began to answer (head_seen), then the rest
    until the server closes."""

    def __init__(self, sock):
        self._sock = sock.dup()  # with a timeout of its own
        self.head_seen = threading.Event()
        self._parts = []
        self._error = None
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        try:
            self._sock.settimeout(GUARD)
            self._parts.append(read_head(self._sock))
            self.head_seen.set()
            self._parts.append(receive_all(self._sock))
        except Exception as e:  # noqa: BLE001 - handed to the test by answer()
            self._error = e
        finally:
            self.head_seen.set()
            self._sock.close()

    def wait_for_head(self):
        """The head of the answer; fails if none came."""
        if not self.head_seen.wait(GUARD):
            raise AssertionError("no answer began within %d s" % GUARD)
        if self._error:
            raise self._error
        return self._parts[0]

    def answer(self):
        """The whole answer, head included, once the server has closed."""
        self._thread.join(GUARD)
        if self._thread.is_alive():
            raise AssertionError("the answer had not ended after %d s" % GUARD)
        if self._error:
            raise self._error
        return b"".join(self._parts)


def read_head(sock):
    """The head of the answer arriving on a socket, read a byte at a time so
    that nothing after it is taken."""
    head = b""
    while b"\r\n\r\n" not in head:
        got = sock.recv(1)
        if not got:
            raise AssertionError("closed before the answer's head: %r" % head)
        head += got
    return head


def status_of(raw_answer):
    """The status code of the first answer in raw bytes, or None."""
    if not raw_answer.startswith(b"HTTP/1.1 "):
        return None
    return int(raw_answer[9:12])


def raw_answer(data):
    """(status, headers as a dict of lower-case names, body) of one raw answer."""
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {k.strip().lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:])}
    return status_of(data), headers, body


class OneServerTest(unittest.TestCase):
    """Tests that share one server, started with the class's options."""
    options = ()

    @classmethod
    def setUpClass(cls):
        cls.server = Server(*cls.options)

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()


def dechunk(data):
    """The body of a chunked answer."""
    out = bytearray()
    while True:
        size_line, _, rest = data.partition(b"\r\n")
        size = int(size_line.split(b";")[0], 16)
        if size == 0:
            return bytes(out)
        out += rest[:size]
        data = rest[size + 2:]


def error_of(body):
    doc = json.loads(body)
    return doc["error"], doc.get("field")


def main(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--kvpay", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--source", required=True, help="the project's top folder")
    parsed, rest = parser.parse_known_args()
    ARGS.kvpay, ARGS.examples = parsed.kvpay, parsed.examples
    ARGS.generator, ARGS.source = parsed.generator, parsed.source
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
