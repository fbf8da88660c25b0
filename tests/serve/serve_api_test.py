"""`kvpay serve` end to end: every endpoint against the tool's own output,
byte for byte, and every error answer."""

import json
import os
import re
import socket
import subprocess
import tempfile
import time
import unittest

from serve_support import (ARGS, GUARD, OneServerTest, error_of, example, generated, priced, raw_answer, read,
                           read_head, status_of,
                           tool)

JSON = {"Content-Type": "application/json"}
NDJSON = {"Content-Type": "application/x-ndjson"}
CSV = {"Content-Type": "text/csv"}


def lines(data):
    return data.splitlines(keepends=True)


class ServerTest(OneServerTest):
    def assert_common_headers(self, headers, json_answer=True):
        self.assertEqual(headers.get("x-content-type-options"), "nosniff")
        self.assertEqual(headers.get("cache-control"), "no-store")
        if json_answer:
            self.assertEqual(headers.get("content-type"), "application/json")

    def assert_error(self, answer, status, message=None, field=None):
        got_status, headers, body = answer
        self.assertEqual(got_status, status, body)
        self.assert_common_headers(headers)
        error, got_field = error_of(body)
        self.assertIsInstance(error, str)
        self.assertTrue(error)
        if message is not None:
            self.assertEqual(error, message)
        self.assertEqual(got_field, field)


class Pricing(ServerTest):
    def test_each_example_claim_alone_is_the_tools_row(self):
        claims = lines(read(example("claims.jsonl")))
        expected = lines(priced(example("claims.jsonl"), "jsonl"))
        self.assertEqual(len(claims), len(expected))
        conn = self.server.connection()
        for claim, row in zip(claims, expected):
            status, headers, body = self.server.price(claim, conn)
            self.assertEqual(status, 200)
            self.assert_common_headers(headers)
            self.assertEqual(body, row)
        conn.close()

    def test_batches_are_the_tools_output_in_each_format(self):
        big_jsonl = generated(5000, "jsonl")
        big_csv = generated(5000, "csv", seed=11)
        with tempfile.TemporaryDirectory() as d:
            files = {"claims.jsonl": read(example("claims.jsonl")), "claims.csv": read(example("claims.csv")),
                     "big.jsonl": big_jsonl, "big.csv": big_csv}
            for name, data in files.items():
                with open(os.path.join(d, name), "wb") as f:
                    f.write(data)
            for name, data in files.items():
                input_type = NDJSON if name.endswith(".jsonl") else CSV
                for accept, fmt in ((None, "jsonl" if input_type is NDJSON else "csv"),
                                    ("application/x-ndjson", "jsonl"), ("text/csv", "csv"),
                                    ("*/*", "jsonl" if input_type is NDJSON else "csv")):
                    with self.subTest(file=name, accept=accept):
                        headers = dict(input_type)
                        if accept:
                            headers["Accept"] = accept
                        status, got_headers, body = self.server.request("POST", "/v1/price", data, headers)
                        self.assertEqual(status, 200)
                        self.assertEqual(got_headers.get("transfer-encoding"), "chunked")
                        self.assertEqual(got_headers.get("content-type"),
                                         "application/x-ndjson" if fmt == "jsonl" else "text/csv")
                        self.assert_common_headers(got_headers, json_answer=False)
                        self.assertEqual(body, priced(os.path.join(d, name), fmt))

    def test_a_chunked_batch_body_is_read_like_any_other(self):
        data = read(example("claims.jsonl"))
        conn = self.server.connection()
        parts = [data[i:i + 777] for i in range(0, len(data), 777)]
        conn.request("POST", "/v1/price", body=iter(parts), headers=NDJSON, encode_chunked=True)
        res = conn.getresponse()
        self.assertEqual(res.status, 200)
        self.assertEqual(res.read(), priced(example("claims.jsonl"), "jsonl"))
        conn.close()

    def test_explain_is_the_tools_explanation(self):
        claims = lines(read(example("claims.jsonl")))
        for number, claim in enumerate(claims, start=1):
            with self.subTest(row=number):
                status, headers, body = self.server.request("POST", "/v1/explain", claim, JSON)
                self.assertEqual(status, 200)
                self.assert_common_headers(headers)
                expected = tool("explain", "--json", "--row", str(number), example("claims.jsonl"))
                head = re.compile(rb'^\{\n  "input": .*\n  "line": \d+,\n  "row": \d+,\n')
                self.assertEqual(head.sub(b"", body), head.sub(b"", expected))
                self.assertEqual(json.loads(body)["input"], "<request>")


class Documents(ServerTest):
    def get(self, path):
        status, headers, body = self.server.request("GET", path)
        self.assertEqual(status, 200, path)
        self.assert_common_headers(headers)
        return json.loads(body)

    def test_health_and_version(self):
        self.assertEqual(self.get("/healthz")["status"], "ok")
        version = self.get("/v1/version")
        self.assertEqual(version["calc_version"], "C07.6")
        tool_version = tool("--version").decode()
        self.assertIn("library %s, calculation version %s" % (version["version"], version["calc_version"]),
                      tool_version)

    def test_columns_are_those_the_tool_reads_and_writes(self):
        columns = self.get("/v1/columns")
        self.assertEqual(columns["id_column"], "id")
        csv_header = read(example("claims.expected.csv")).split(b"\n")[0].decode().split(",")
        self.assertEqual(["id", "return_code", "outcome", "error"] +
                         [f["column"] for f in columns["output"][1:]], csv_header)
        self.assertEqual(columns["output"][0]["column"], "return_code")
        input_columns = [f["column"] for f in columns["input"]]
        for key in json.loads(lines(read(example("claims.jsonl")))[0]):
            self.assertIn(key, input_columns + ["id"])
        for f in columns["input"] + columns["output"]:
            self.assertIn(f["kind"], ("text", "digits", "signed_digits", "date"))
            self.assertGreater(f["width"], 0)
            self.assertLessEqual(f["scale"], f["width"])

    def test_codes_match_the_outcomes_the_tool_writes(self):
        codes = {c["code"]: c for c in self.get("/v1/codes")["codes"]}
        self.assertIn("00", codes)
        for line in lines(priced(example("claims.jsonl"), "jsonl")):
            row = json.loads(line)
            if "return_code" in row:
                self.assertEqual(codes[row["return_code"]]["outcome"], row["outcome"])
                self.assertEqual(codes[row["return_code"]]["calculated"], "total_payment" in row)

    def test_head_gives_the_headers_of_get(self):
        status, headers, body = self.server.request("HEAD", "/v1/codes")
        self.assertEqual(status, 200)
        self.assertEqual(body, b"")
        self.assertEqual(int(headers["content-length"]), len(self.server.request("GET", "/v1/codes")[2]))


class Errors(ServerTest):
    def tool_error(self, claim_line):
        with tempfile.NamedTemporaryFile(suffix=".jsonl") as f:
            f.write(claim_line)
            f.flush()
            return json.loads(priced(f.name, "jsonl"))["error"]

    def test_unreadable_json_is_400(self):
        for body in (b'{"id": "a"', b'{"id": "\xff\xfe"}', b'{"id": "a\x00b"}', b"[1, 2]", b"", b"null",
                     b'{"day_count": 1} {"day_count": 2}', b'\xef\xbb\xbf{"id": 1', b'{"id": "\xc0\xaf"}'):
            with self.subTest(body=body):
                self.assert_error(self.server.price(body), 400)

    def test_values_that_cannot_be_converted_are_422_with_the_tools_message(self):
        first = json.loads(lines(read(example("claims.jsonl")))[0])
        cases = [("day_count", "x1"), ("day_count", -1), ("age", True), ("charges", "12.345.6"),
                 ("claim_date", "20241345"), ("claim_date", 20240315), ("group_code", ["1", 2]),
                 ("status_code", {"a": 1}),
                 ("charges", 1e400), ("site_code", "toolong" * 3)]
        for column, value in cases:
            with self.subTest(column=column, value=value):
                claim = dict(first, **{column: value})
                line = json.dumps(claim).encode() + b"\n"
                if column == "charges" and value == 1e400:
                    line = line.replace(b"Infinity", b"1e400")
                self.assert_error(self.server.price(line), 422, self.tool_error(line), column)
        line = json.dumps(dict(first, nonsense=1)).encode() + b"\n"
        self.assert_error(self.server.price(line), 422, self.tool_error(line), "nonsense")
        repeated = b'{"age": 1, "age": 2}\n'
        self.assert_error(self.server.price(repeated), 422, self.tool_error(repeated), None)

    def test_requests_the_service_cannot_take(self):
        claim = lines(read(example("claims.jsonl")))[0]
        cases = [
            ("GET", "/nowhere", None, {}, 404, None),
            ("GET", "/v1/price/../healthz", None, {}, 404, None),
            ("GET", "/v1/price", None, {}, 405, "POST"),
            ("DELETE", "/v1/price", None, {}, 405, "POST"),
            ("POST", "/healthz", b"{}", JSON, 405, "GET, HEAD"),
            ("PUT", "/openapi.json", b"{}", JSON, 405, "GET, HEAD"),
            ("POST", "/v1/price", claim, {"Content-Type": "text/plain"}, 415, None),
            ("POST", "/v1/price", claim, {}, 415, None),
            ("POST", "/v1/explain", claim, CSV, 415, None),
            ("POST", "/v1/price", claim, dict(NDJSON, Accept="application/xml"), 406, None),
            ("POST", "/v1/price", b"{" + b" " * (64 * 1024) + b"}", JSON, 413, None),
            ("POST", "/v1/explain", b"{" + b" " * (64 * 1024) + b"}", JSON, 413, None),
            ("GET", "/healthz", None, {"X-Big": "a" * (17 * 1024)}, 431, None),
        ]
        for method, path, body, headers, status, allow in cases:
            with self.subTest(method=method, path=path, status=status):
                answer = self.server.request(method, path, body, headers)
                self.assert_error(answer, status)
                self.assertEqual(answer[1].get("allow"), allow)
                self.assertNotIn("access-control-allow-origin", answer[1])

    def test_a_bad_csv_header_is_422_with_the_tools_message(self):
        status, headers, body = self.server.request("POST", "/v1/price", b"id,nonsense\n1,2\n", CSV)
        self.assertEqual(status, 422)
        self.assertIn("unknown column 'nonsense'", error_of(body)[0])


class LateRequests(ServerTest):
    # A server of its own: no other test's request must beat so short a
    # timeout.
    options = ("--request-timeout", "1")

    def test_a_request_that_does_not_arrive_in_time_is_408(self):
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=GUARD) as s:
            s.sendall(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            answer = read_head(s)
        self.assertEqual(status_of(answer), 408)
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=GUARD) as s:
            s.sendall(b"POST /v1/price HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                      b"Content-Length: 100\r\n\r\n{\"id\"")
            answer = read_head(s)
        self.assertEqual(status_of(answer), 408)


class Origins(ServerTest):
    options = ("--allow-origin", "https://claims.example")

    def test_cors_only_for_the_origin_asked_for(self):
        status, headers, _ = self.server.request("GET", "/healthz", headers={"Origin": "https://claims.example"})
        self.assertEqual(headers.get("access-control-allow-origin"), "https://claims.example")
        status, headers, _ = self.server.request(
            "OPTIONS", "/v1/price", headers={"Origin": "https://claims.example",
                                             "Access-Control-Request-Method": "POST"})
        self.assertEqual(status, 204)
        self.assertIn("POST", headers.get("access-control-allow-methods"))


class Hosts(ServerTest):
    """Only requests sent to a loopback name are answered, so that a page of
    another site whose name resolves to 127.0.0.1 cannot use the service."""

    def get(self, host_lines, version=b"HTTP/1.1", method=b"GET", path=b"/healthz"):
        return raw_answer(self.server.raw(method + b" " + path + b" " + version + b"\r\n" + host_lines +
                                          b"Connection: close\r\n\r\n"))

    def test_the_host_must_be_a_loopback_name(self):
        port = str(self.server.port).encode()
        cases = [(b"127.0.0.1", 200), (b"127.0.0.1:" + port, 200), (b"localhost", 200),
                 (b"LocalHost:" + port, 200), (b"127.1.2.3:80", 200), (b"[::1]", 200), (b"[::1]:" + port, 200),
                 (b"evil.example", 421), (b"evil.example:8042", 421), (b"", 421),
                 (b"127.0.0.1.evil.example", 421), (b"localhost.evil.example:8042", 421),
                 (b"128.0.0.1", 421), (b"127.0.0.256", 421), (b"[::2]:8042", 421), (b"127.0.0.1:x", 421),
                 (b"[::1", 421), (b"0.0.0.0", 421)]
        for host, status in cases:
            with self.subTest(host=host):
                answer = self.get(b"Host: " + host + b"\r\n")
                if status == 200:
                    self.assertEqual(answer[0], 200, answer)
                    self.assertEqual(json.loads(answer[2]), {"status": "ok"})
                else:
                    self.assert_error(answer, 421)

    def test_every_path_and_method_is_refused_for_another_host(self):
        claim = lines(read(example("claims.jsonl")))[0]
        for method, path, headers, body in (("GET", "/openapi.json", {}, None), ("HEAD", "/v1/version", {}, None),
                                            ("POST", "/v1/price", JSON, claim),
                                            ("POST", "/v1/price", NDJSON, claim),
                                            ("POST", "/v1/explain", JSON, claim)):
            with self.subTest(method=method, path=path):
                conn = self.server.connection()
                try:
                    conn.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
                    conn.putheader("Host", "evil.example:%d" % self.server.port)
                    for k, v in headers.items():
                        conn.putheader(k, v)
                    if body is not None:
                        conn.putheader("Content-Length", str(len(body)))
                    conn.endheaders(body)
                    res = conn.getresponse()
                    data = res.read()
                    answer = (res.status, {k.lower(): v for k, v in res.getheaders()}, data)
                finally:
                    conn.close()
                if method == "HEAD":
                    self.assertEqual(answer[0], 421)
                    self.assert_common_headers(answer[1])
                else:
                    self.assert_error(answer, 421)

    def test_a_missing_or_repeated_host(self):
        self.assert_error(self.get(b""), 400)
        self.assert_error(self.get(b"Host: 127.0.0.1\r\nHost: evil.example\r\n"), 400)
        self.assert_error(self.get(b"Host: 127.0.0.1\r\nHost: 127.0.0.1\r\n"), 400)
        # HTTP/1.0 need not name a host; a browser always does.
        self.assertEqual(self.get(b"", version=b"HTTP/1.0")[0], 200)
        self.assert_error(self.get(b"Host: evil.example\r\n", version=b"HTTP/1.0"), 421)


class AllowedHosts(Hosts):
    options = ("--allow-host", "claims.internal", "--allow-host", "Pricing.Example:443")

    def test_the_names_given_are_admitted_besides_loopback(self):
        port = str(self.server.port).encode()
        for host, status in ((b"claims.internal", 200), (b"CLAIMS.internal:" + port, 200),
                             (b"pricing.example", 200), (b"pricing.example:8443", 200), (b"localhost:" + port, 200),
                             (b"evil.example", 421), (b"internal", 421), (b"x.claims.internal", 421)):
            with self.subTest(host=host):
                self.assertEqual(self.get(b"Host: " + host + b"\r\n")[0], status)


class AccessLog(ServerTest):
    options = ("--access-log",)

    def test_one_line_per_request_without_the_claim(self):
        claim = lines(read(example("claims.jsonl")))[0]
        self.server.price(claim)
        self.server.request("GET", "/nowhere?secret=1")
        deadline = time.monotonic() + GUARD
        while len(self.server.lines) < 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        logged = self.server.lines[-2:]
        pattern = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z kvpay serve: (\S+) (\S+) (\d{3}) (\d+) "
                             r"\d+\.\d{3} ms rows=\d+ end=complete id=\S+$")
        self.assertEqual([pattern.match(line).groups()[:3] for line in logged],
                         [("POST", "/v1/price", "200"), ("GET", "/nowhere", "404")])
        self.assertEqual(int(pattern.match(logged[0]).group(4)), len(priced(example("claims.jsonl"), "jsonl")
                                                                     .splitlines(keepends=True)[0]))
        claim_id = json.loads(claim)["id"]
        for line in self.server.lines:
            self.assertNotIn(claim_id, line)
            self.assertNotIn("secret", line)


class Readme(ServerTest):
    def test_the_curl_examples_give_what_they_say(self):
        with open(os.path.join(ARGS.source, "tools/kvpay/README.md"), encoding="utf-8") as f:
            text = f.read()
        block = re.search(r"<!-- serve-example -->\n```sh\n(.*?)```\n<!-- end -->", text, re.S).group(1)
        commands = [c for c in block.replace("\\\n", " ").splitlines() if c.startswith("curl ")]
        self.assertEqual(len(commands), 2)
        outputs = []
        for command in commands:
            command = command.replace("127.0.0.1:8042", "127.0.0.1:%d" % self.server.port)
            run = subprocess.run(command, shell=True, cwd=ARGS.source, capture_output=True, timeout=GUARD)
            self.assertEqual(run.returncode, 0, run.stderr)
            outputs.append(run.stdout)
        claim = re.search(r"-d '([^']*)'", commands[0]).group(1).encode()
        self.assertEqual(outputs[0], tool("price", "--quiet", "--input-format", "jsonl", stdin=claim))
        self.assertEqual(outputs[1], priced(example("claims.csv"), "csv"))


class Options(unittest.TestCase):
    def test_listen_addresses_that_are_not_host_and_port_are_refused(self):
        for listen in ("8042", "127.0.0.1:", "127.0.0.1:99999", "::1:80", "no.such.host.invalid:80"):
            with self.subTest(listen=listen):
                run = subprocess.run([ARGS.kvpay, "serve", "--listen", listen], capture_output=True, timeout=GUARD)
                self.assertEqual(run.returncode, 2)
                self.assertIn(b"kvpay serve:", run.stderr)

    def test_an_allowed_host_that_is_no_name_is_refused(self):
        for name in ("", ":80", "[::1"):
            with self.subTest(name=name):
                run = subprocess.run([ARGS.kvpay, "serve", "--listen", "127.0.0.1:0", "--allow-host", name],
                                     capture_output=True, timeout=GUARD)
                self.assertEqual(run.returncode, 2)

    def test_loopback_is_the_default(self):
        help_text = subprocess.run([ARGS.kvpay, "serve", "--help"], capture_output=True, timeout=GUARD).stdout
        self.assertIn(b"127.0.0.1:8042", help_text)


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
