"""Every answer of `kvpay serve` carries an X-Request-Id, which its
access-log line holds too: the request's own when it is sane (1 to 128
characters of an HTTP token), else one the service makes, unique."""

import re
import socket

from serve_support import GUARD, OneServerTest, example, raw_answer, read, read_head

LOGGED_ID = r"^\S+ kvpay serve: .* id=(\S+)$"
TOKEN = re.compile(r"^[!#$%&'*+\-.^_`|~0-9A-Za-z]{1,128}$")


class RequestIds(OneServerTest):
    options = ("--access-log",)

    def request_with(self, header_lines, path=b"/healthz", method=b"GET", body=b"", extra=b""):
        """(status, headers, logged id) of one raw request with these header lines."""
        before = len(self.server.lines)
        data = self.server.raw(method + b" " + path + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                               extra + header_lines + b"Content-Length: %d\r\n\r\n" % len(body) + body)
        status, headers, _ = raw_answer(data)
        logged = self.server.wait_for_line(LOGGED_ID, after=before).group(1)
        return status, headers, logged

    def test_a_sane_id_is_kept(self):
        for given in (b"abc-123", b"A" * 128, b"!#$%&'*+-.^_`|~", b"550e8400-e29b-41d4-a716-446655440000"):
            with self.subTest(id=given):
                status, headers, logged = self.request_with(b"X-Request-Id: " + given + b"\r\n")
                self.assertEqual(status, 200)
                self.assertEqual(headers["x-request-id"], given.decode())
                self.assertEqual(logged, given.decode())

    def test_any_other_id_is_replaced_by_a_new_one(self):
        made = set()
        for lines in (b"", b"X-Request-Id: " + b"A" * 129 + b"\r\n", b"X-Request-Id: a b\r\n",
                      b"X-Request-Id: a\"b\r\n", b"X-Request-Id: a,b\r\n", b"X-Request-Id: caf\xc3\xa9\r\n",
                      b"X-Request-Id: a\x01b\r\n", b"X-Request-Id:\r\n",
                      b"X-Request-Id: one\r\nX-Request-Id: two\r\n"):
            with self.subTest(lines=lines):
                status, headers, logged = self.request_with(lines)
                self.assertIn(status, (200, 400))
                self.assertRegex(headers["x-request-id"], TOKEN)
                self.assertEqual(logged, headers["x-request-id"])
                made.add(logged)
        self.assertEqual(len(made), 9)

    def test_every_kind_of_answer_carries_it(self):
        claim = read(example("claims.jsonl")).splitlines()[0]
        cases = [  # (method, path, content type, body, status)
            (b"POST", b"/v1/price", b"application/json", claim, 200),
            (b"POST", b"/v1/explain", b"application/json", claim, 200),
            (b"POST", b"/v1/price", b"application/x-ndjson", read(example("claims.jsonl")), 200),
            (b"POST", b"/v1/price", b"application/json", b"{", 400),
            (b"GET", b"/nowhere", b"text/plain", b"", 404),
        ]
        for method, path, content_type, body, expected in cases:
            with self.subTest(path=path, status=expected):
                status, headers, logged = self.request_with(
                    b"X-Request-Id: case-%d\r\n" % expected, path, method, body,
                    b"Content-Type: " + content_type + b"\r\n")
                self.assertEqual(status, expected)
                self.assertEqual((headers["x-request-id"], logged), ("case-%d" % expected,) * 2)

    def test_a_head_that_cannot_be_read_gets_one(self):
        before = len(self.server.lines)
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=GUARD) as s:
            s.sendall(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: " + b"a" * 20000 + b"\r\n\r\n")
            head = read_head(s)
        status, headers, _ = raw_answer(head)
        self.assertEqual(status, 431)
        self.assertRegex(headers["x-request-id"], TOKEN)
        self.assertEqual(self.server.wait_for_line(LOGGED_ID, after=before).group(1), headers["x-request-id"])


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
