"""`kvpay serve --token-file FILE`: every request but /healthz needs
`Authorization: Bearer TOKEN` with one of the file's tokens, else 401 with
`WWW-Authenticate: Bearer`; tokens are never logged; SIGHUP rereads the
file, and a file that cannot be used then leaves the tokens as they were.
A file that cannot be used at start stops the service from starting; one
that others may read, or a non-loopback address without tokens, is
warned about."""

import os
import signal
import subprocess
import tempfile
import unittest

from serve_support import ARGS, GUARD, Server, example, first_lines, read

TOKEN = "k3y.Alpha-_~+/1=="
OTHER = "second-token"
LOGGED = r"^\S+ kvpay serve: "


def write(path, text, mode=0o600):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


class TokenTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.path = os.path.join(self.dir.name, "tokens")

    def status(self, server, authorization, path="/v1/version", method="GET", body=None, headers=None):
        h = dict(headers or {})
        if authorization is not None:
            h["Authorization"] = authorization
        status, answer_headers, _ = server.request(method, path, body, h)
        return status, answer_headers


class Checked(TokenTest):
    def test_requests_need_a_token_of_the_file(self):
        write(self.path, "# the service's tokens\n\n  %s \r\n%s\n" % (TOKEN, OTHER))
        claims = read(example("claims.jsonl"))
        with Server("--token-file", self.path, "--access-log") as server:
            cases = [  # (Authorization, path, status)
                (None, "/v1/version", 401),
                ("Bearer " + TOKEN, "/v1/version", 200),
                ("bearer " + TOKEN, "/v1/version", 200),
                ("BEARER " + OTHER, "/v1/columns", 200),
                ("Bearer " + TOKEN[:-1], "/v1/version", 401),
                ("Bearer " + TOKEN + "x", "/v1/version", 401),
                ("Bearer", "/v1/version", 401),
                ("Bearer ", "/v1/version", 401),
                ("Basic " + TOKEN, "/v1/version", 401),
                (TOKEN, "/v1/version", 401),
                ("Bearer # the service's tokens", "/v1/version", 401),
                (None, "/nowhere", 401),
                (None, "/openapi.json", 401),
                (None, "/healthz", 200),
                ("Bearer wrong", "/healthz", 200),
            ]
            for authorization, path, expected in cases:
                with self.subTest(authorization=authorization, path=path):
                    status, headers = self.status(server, authorization, path)
                    self.assertEqual(status, expected)
                    self.assertEqual(headers.get("www-authenticate"), "Bearer" if expected == 401 else None)
            for authorization, expected in ((None, 401), ("Bearer " + TOKEN, 200)):
                with self.subTest(batch=authorization):
                    status, _ = self.status(server, authorization, "/v1/price", "POST", claims,
                                            {"Content-Type": "application/x-ndjson"})
                    self.assertEqual(status, expected)
            server.stop()
            said = "\n".join(server.lines)
            self.assertRegex(said, LOGGED)
            for secret in (TOKEN, OTHER, "Authorization", "Bearer"):
                self.assertNotIn(secret, said)

    def test_sighup_rereads_the_file_and_keeps_the_tokens_when_it_cannot(self):
        write(self.path, TOKEN + "\n")
        with Server("--token-file", self.path) as server:
            self.assertEqual(self.status(server, "Bearer " + TOKEN)[0], 200)
            write(self.path, OTHER + "\n")
            server.proc.send_signal(signal.SIGHUP)
            server.wait_for_line(r"^kvpay serve: --token-file .*: reread: 1 token$")
            self.assertEqual(self.status(server, "Bearer " + TOKEN)[0], 401)
            self.assertEqual(self.status(server, "Bearer " + OTHER)[0], 200)
            for name, spoil, said in (("empty", lambda: write(self.path, "\n# none\n"), "no token in it"),
                                      ("not a token", lambda: write(self.path, "a b\n"), "line 1 is not a token"),
                                      ("removed", lambda: os.remove(self.path), "cannot read it")):
                with self.subTest(file=name):
                    spoil()
                    before = len(server.lines)
                    server.proc.send_signal(signal.SIGHUP)
                    server.wait_for_line(r"^kvpay serve: --token-file .*: %s.*; the tokens read before still hold$"
                                         % said, after=before)
                    self.assertEqual(self.status(server, "Bearer " + OTHER)[0], 200)
                    self.assertEqual(self.status(server, None)[0], 401)


class Start(TokenTest):
    def test_a_file_that_cannot_be_used_stops_the_start(self):
        cases = [  # (name, make, what is said)
            ("missing", lambda: None, "cannot read it"),
            ("empty", lambda: write(self.path, ""), "no token in it"),
            ("only comments", lambda: write(self.path, "# none yet\n\n"), "no token in it"),
            ("a folder", lambda: os.mkdir(self.path), "not a file"),
            ("a line with a blank", lambda: write(self.path, TOKEN + "\nsecret token\n"),
             "line 2 is not a token (letters, digits, -._~+/, then any '=')"),
        ]
        for name, make, said in cases:
            with self.subTest(file=name):
                if os.path.isdir(self.path):
                    os.rmdir(self.path)
                elif os.path.exists(self.path):
                    os.remove(self.path)
                make()
                run = subprocess.run([ARGS.kvpay, "serve", "--listen", "127.0.0.1:0", "--token-file", self.path],
                                     capture_output=True, timeout=GUARD)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stderr.decode(), "kvpay serve: --token-file %s: %s" % (self.path, said)
                                 + ("" if said != "cannot read it" else ": No such file or directory") + "\n")

    def test_warnings_at_start(self):
        for mode, warned in ((0o600, False), (0o640, True), (0o644, True)):
            with self.subTest(mode=oct(mode)):
                write(self.path, TOKEN + "\n", mode)
                with Server("--token-file", self.path, "--access-log") as server:
                    self.status(server, None, "/healthz")
                    server.wait_for_line(LOGGED)  # every line said at start came before
                    warnings = [line for line in server.lines if "readable by users other than its owner" in line]
                    self.assertEqual(len(warnings), 1 if warned else 0)

    def test_no_token_file_on_loopback_is_not_warned_about(self):
        with Server("--access-log") as server:
            self.status(server, None, "/healthz")
            server.wait_for_line(LOGGED)
            self.assertFalse([line for line in server.lines if "warning" in line])

    def test_no_token_file_on_any_address_is_warned_about(self):
        # Listens on every address; the test itself connects to none.
        first, second = first_lines(["serve", "--listen", "0.0.0.0:0"], 2)
        self.assertTrue(first.startswith("kvpay serve: listening on http://0.0.0.0:"), first)
        self.assertRegex(second, r"^kvpay serve: warning: listening on 0\.0\.0\.0:\d+ without --token-file: ")


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
