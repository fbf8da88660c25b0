"""`kvpay serve --tls-cert FILE --tls-key FILE` speaks TLS 1.2 and 1.3 only,
answers as it does over plain TCP, and a client that does not finish its
handshake, or speaks plain HTTP to it, holds up no one else."""

import os
import shutil
import socket
import ssl
import stat
import subprocess
import tempfile
import unittest
import warnings

from serve_support import GUARD, Server, example, main, priced, raw_answer, read, receive_all, ARGS

NDJSON = {"Content-Type": "application/x-ndjson"}
CSV = {"Content-Type": "text/csv"}
JSON = {"Content-Type": "application/json"}


def make_certificate(folder, name):
    """A self-signed certificate for 127.0.0.1 and its key, made in folder:
    (certificate path, key path)."""
    cert, key = os.path.join(folder, name + ".crt"), os.path.join(folder, name + ".key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "2", "-keyout", key, "-out", cert, "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True, timeout=GUARD)
    os.chmod(key, 0o600)
    return cert, key


def without_request_id(answer):
    status, headers, body = answer
    return status, {k: v for k, v in headers.items() if k != "x-request-id"}, body


def client_context(ca, version=None):
    """A client that trusts only the test's certificate, limited to one TLS
    version when one is given."""
    context = ssl.create_default_context(cafile=ca)
    if version is not None:
        # Old versions need the lowest security level on the client's side,
        # so that it is the server that refuses them.
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)  # the old versions, asked for on purpose
            context.minimum_version = context.maximum_version = version
    return context


def client_hello(ca):
    """The first bytes a TLS client sends: its whole ClientHello."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = client_context(ca).wrap_bio(incoming, outgoing, server_hostname="127.0.0.1")
    try:
        tls.do_handshake()
    except ssl.SSLWantReadError:
        pass
    return outgoing.read()


class Tls(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.cert, cls.key = make_certificate(cls.folder, "service")
        cls.tls = ("--tls-cert", cls.cert, "--tls-key", cls.key)
        cls.client = client_context(cls.cert)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def tls_server(self, *options):
        return Server(*self.tls, *options, client_tls=self.client)

    def assert_answering(self, server):
        status, _, body = server.request("GET", "/healthz")
        self.assertEqual((status, body), (200, b'{"status": "ok"}\n'))

    def test_claims_and_batches_are_answered_as_over_plain_tcp(self):
        claim = read(example("claims.jsonl")).splitlines(keepends=True)[1]
        with Server() as plain, self.tls_server() as secure:
            self.assertEqual(without_request_id(secure.price(claim)), without_request_id(plain.price(claim)))
            for name, headers, fmt in (("claims.jsonl", NDJSON, "jsonl"), ("claims.csv", CSV, "csv")):
                with self.subTest(batch=name):
                    path = example(name)
                    over_tls = secure.request("POST", "/v1/price", read(path), headers)
                    over_tcp = plain.request("POST", "/v1/price", read(path), headers)
                    self.assertEqual(over_tls[0], 200)
                    self.assertEqual(over_tls[2], priced(path, fmt))
                    self.assertEqual(without_request_id(over_tls), without_request_id(over_tcp))

    def test_an_answer_the_close_ends_ends_with_tls_close_notify(self):
        # HTTP/1.0 knows no chunks: the batch's answer ends with the
        # connection, which TLS must say was closed on purpose, else the
        # client cannot tell the answer from one cut short.
        path = example("claims.jsonl")
        body = read(path)
        with self.tls_server() as server:
            raw = socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
            with self.client.wrap_socket(raw, server_hostname="127.0.0.1", suppress_ragged_eofs=False) as s:
                s.sendall(b"POST /v1/price HTTP/1.0\r\nContent-Type: application/x-ndjson\r\n"
                          b"Content-Length: %d\r\n\r\n" % len(body) + body)
                answer = bytearray()
                while True:
                    got = s.recv(65536)  # a close without close_notify raises SSLEOFError
                    if not got:
                        break
                    answer += got
            status, headers, got_body = raw_answer(bytes(answer))
            self.assertTrue(answer.startswith(b"HTTP/1.1 200 "), answer[:100])
            self.assertNotIn("transfer-encoding", headers)
            self.assertEqual(got_body, priced(path, "jsonl"))

    def test_only_tls_1_2_and_1_3_are_spoken(self):
        with self.tls_server() as server:
            for version in (ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_3):
                with self.subTest(version=version):
                    context = client_context(self.cert, version)
                    with socket.create_connection(("127.0.0.1", server.port), timeout=GUARD) as raw, \
                            context.wrap_socket(raw, server_hostname="127.0.0.1") as s:
                        self.assertEqual(s.version(), version.name.replace("_", "."))
            for version in (ssl.TLSVersion.TLSv1, ssl.TLSVersion.TLSv1_1):
                with self.subTest(version=version):
                    context = client_context(self.cert, version)
                    with socket.create_connection(("127.0.0.1", server.port), timeout=GUARD) as raw:
                        with self.assertRaises(ssl.SSLError) as refused:
                            context.wrap_socket(raw, server_hostname="127.0.0.1")
                        # The server's alert, not the client's own refusal.
                        self.assertIn(refused.exception.reason,
                                      ("TLSV1_ALERT_PROTOCOL_VERSION", "UNSUPPORTED_PROTOCOL"))
            self.assert_answering(server)

    def test_clients_that_do_not_speak_tls_hold_up_no_one(self):
        hello = client_hello(self.cert)
        cases = (("plain HTTP", b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", True),
                 ("half a ClientHello, then a close", hello[:len(hello) // 2], True),
                 ("half a ClientHello, held", hello[:len(hello) // 2], False),
                 ("a ClientHello, held", hello, False),
                 ("bytes that are no TLS", b"\x16\x03\x01\xff\xff" + b"\0" * 64, True))
        with self.tls_server() as server:
            for name, data, end in cases:
                with self.subTest(client=name):
                    s = socket.create_connection(("127.0.0.1", server.port), timeout=GUARD)
                    try:
                        s.sendall(data)
                        if end:
                            s.shutdown(socket.SHUT_WR)
                            receive_all(s)  # the server closed it
                        # The next client is answered while this one holds on.
                        self.assert_answering(server)
                    finally:
                        s.close()

    def test_a_handshake_not_finished_in_the_request_timeout_is_closed(self):
        # One connection at most: while a client holds it with an unfinished
        # handshake, the next waits until the timeout closes that one.
        hello = client_hello(self.cert)
        with self.tls_server("--max-connections", "1", "--request-timeout", "1") as server:
            with socket.create_connection(("127.0.0.1", server.port), timeout=GUARD) as s:
                s.sendall(hello[:len(hello) // 2])
                self.assert_answering(server)
                self.assertEqual(receive_all(s), b"")  # closed by the server, with nothing said

    def test_the_banner_says_https(self):
        with self.tls_server() as server:
            self.assertRegex(server.first_line, r"^kvpay serve: listening on https://127\.0\.0\.1:\d+$")


class TlsStart(unittest.TestCase):
    """What the service says, and does, at the start about its TLS files."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.cert, cls.key = make_certificate(cls.folder, "service")
        cls.other_cert, cls.other_key = make_certificate(cls.folder, "other")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def start(self, *options):
        run = subprocess.run([ARGS.kvpay, "serve", "--listen", "127.0.0.1:0", *options],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=GUARD)
        return run.returncode, run.stderr.decode()

    def test_both_files_or_neither(self):
        for options, missing in (((("--tls-cert", self.cert)), "--tls-key"),
                                 ((("--tls-key", self.key)), "--tls-cert")):
            with self.subTest(options=options):
                status, said = self.start(*options)
                self.assertEqual(status, 2)
                self.assertIn(missing, said)
                self.assertIn("kvpay serve --help", said)

    def test_files_that_cannot_be_used_are_an_error_at_the_start(self):
        missing = os.path.join(self.folder, "missing.pem")
        cases = (((missing, self.key), "--tls-cert %s: cannot read it" % missing),
                 ((self.key, self.key), "--tls-cert %s: not a PEM certificate chain" % self.key),
                 ((self.cert, missing), "--tls-key %s: cannot read it" % missing),
                 ((self.cert, self.cert), "--tls-key %s: not a PEM private key" % self.cert),
                 ((self.cert, self.other_key), "--tls-key %s: not the key of the certificate" % self.other_key))
        for (cert, key), message in cases:
            with self.subTest(message=message):
                status, said = self.start("--tls-cert", cert, "--tls-key", key)
                self.assertEqual(status, 2)
                self.assertTrue(said.startswith("kvpay serve: " + message), said)
                self.assertNotIn("listening", said)

    def test_a_key_others_may_read_is_warned_of_and_used(self):
        client = client_context(self.cert)
        for mode, warned in ((0o600, None), (0o640, "its group"), (0o604, "others"), (0o644, "others")):
            with self.subTest(mode=oct(mode)):
                os.chmod(self.key, mode)
                try:
                    with Server("--tls-cert", self.cert, "--tls-key", self.key, client_tls=client) as server:
                        self.assertEqual(server.request("GET", "/healthz")[0], 200)
                        server.stop()
                        warnings = [line for line in server.lines if "--tls-key" in line]
                finally:
                    os.chmod(self.key, 0o600)
                if warned is None:
                    self.assertEqual(warnings, [])
                else:
                    self.assertEqual(warnings, ["kvpay serve: warning: --tls-key %s is readable by %s (mode 0%o); "
                                                "chmod 600 it to keep the key private" % (self.key, warned, mode)])
                self.assertEqual(stat.S_IMODE(os.stat(self.key).st_mode), 0o600)


if __name__ == "__main__":
    main(__doc__)
