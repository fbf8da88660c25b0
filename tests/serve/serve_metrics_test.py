"""GET /metrics of `kvpay serve` in the Prometheus text format: every line
parsed by the format's grammar and every name by its naming rules, and the
counts equal to the requests, claims and bytes the test sent."""

import json
import re
import unittest

from serve_support import Server, example, priced, read

NAME = r"[a-zA-Z_:][a-zA-Z0-9_:]*"
LABEL = r"[a-zA-Z_][a-zA-Z0-9_]*"
VALUE = r'"(?:[^"\\\n]|\\[\\"n])*"'
SAMPLE = re.compile(r"^(" + NAME + r")(?:\{((?:" + LABEL + "=" + VALUE + r")(?:," + LABEL + "=" + VALUE +
                    r")*)\})? (-?[0-9]+(?:\.[0-9]+)?|\+Inf|NaN)$")
COMMENT = re.compile(r"^# (HELP|TYPE) (" + NAME + r") (.+)$")
ENDED = r"^\S+ kvpay serve: "
UNITS = ("_total", "_seconds", "_bytes", "_bucket", "_sum", "_count")


def parse(text):
    """{(name, labels as a sorted tuple): value}, and {name: type}; fails
    on any line outside the format or a name against its rules."""
    samples, types, helped = {}, {}, set()
    if not text.endswith("\n"):
        raise AssertionError("the text does not end with a line feed")
    for line in text.splitlines():
        comment = COMMENT.match(line)
        if comment:
            kind, name, rest = comment.groups()
            if kind == "TYPE":
                if rest not in ("counter", "gauge", "histogram", "summary", "untyped") or name in types:
                    raise AssertionError("bad TYPE line %r" % line)
                types[name] = rest
            else:
                helped.add(name)
            continue
        sample = SAMPLE.match(line)
        if not sample:
            raise AssertionError("not a sample line: %r" % line)
        name, labels, value = sample.groups()
        pairs = tuple(sorted(re.findall("(" + LABEL + ")=(" + VALUE + ")", labels or "")))
        key = (name, tuple((k, v[1:-1]) for k, v in pairs))
        if key in samples:
            raise AssertionError("sample given twice: %r" % line)
        samples[key] = float(value) if "." in value or value.endswith("Inf") else int(value)
    for name, kind in types.items():
        if not name.startswith("kvpay_") or "__" in name or name != name.lower():
            raise AssertionError("name against the rules: %s" % name)
        if kind == "counter" and not name.endswith("_total"):
            raise AssertionError("a counter not named _total: %s" % name)
        if name.endswith("_total") and kind != "counter":
            raise AssertionError("_total on a %s: %s" % (kind, name))
        if name not in helped:
            raise AssertionError("no HELP for %s" % name)
    for name, _ in samples:
        family = re.sub(r"_(bucket|sum|count)$", "", name) if name not in types else name
        if family not in types:
            raise AssertionError("a sample of no TYPE: %s" % name)
        if types[family] == "histogram" and not family.endswith(UNITS):
            raise AssertionError("a histogram without its unit: %s" % family)
    return samples, types


def count(samples, name, **labels):
    return samples.get((name, tuple(sorted(labels.items()))), 0)


class Metrics(unittest.TestCase):
    def test_the_counts_of_what_was_sent(self):
        claims = read(example("claims.jsonl"))
        claim = claims.splitlines()[0]
        sweep = json.dumps({"claim": json.loads(claim), "column": "day_count", "values": [1, 5, 9]}).encode()
        expected_codes = {}
        jsonl = priced(example("claims.jsonl"), "jsonl")
        for line in jsonl.splitlines():
            code = re.search(rb'"return_code": ?"(\d\d)"', line)
            if code:
                expected_codes[code.group(1).decode()] = expected_codes.get(code.group(1).decode(), 0) + 1
        # Each request is counted as it ends, just before its access-log
        # line is written: the test waits for the line before it goes on.
        with Server("--access-log") as server:
            first, _, _ = server.request("GET", "/metrics")
            server.wait_for_line(ENDED)
            self.assertEqual(first, 200)
            sent_in = sent_out = 0
            for method, path, body, headers in (
                    ("GET", "/healthz", None, {}),
                    ("GET", "/healthz", None, {}),
                    ("POST", "/v1/price", claim, {"Content-Type": "application/json"}),
                    ("POST", "/v1/price", claims, {"Content-Type": "application/x-ndjson"}),
                    ("POST", "/v1/sweep", sweep, {"Content-Type": "application/json"}),
                    ("POST", "/v1/price", b"{", {"Content-Type": "application/json"}),
                    ("GET", "/nowhere", None, {})):
                before = len(server.lines)
                _, _, answer = server.request(method, path, body, headers)
                server.wait_for_line(ENDED, after=before)
                if path == "/v1/sweep":
                    swept = json.loads(answer)["points"].values()
                sent_in += len(body or b"")
                sent_out += len(answer)
            status, headers, text = server.request("GET", "/metrics")
            self.assertEqual(status, 200)
            self.assertEqual(headers["content-type"], "text/plain; version=0.0.4; charset=utf-8")
            samples, types = parse(text.decode())

        requests = "kvpay_http_requests_total"
        self.assertEqual(count(samples, requests, route="/healthz", status="200"), 2)
        self.assertEqual(count(samples, requests, route="/v1/price", status="200"), 2)
        self.assertEqual(count(samples, requests, route="/v1/price", status="400"), 1)
        self.assertEqual(count(samples, requests, route="/v1/sweep", status="200"), 1)
        self.assertEqual(count(samples, requests, route="other", status="404"), 1)
        self.assertEqual(count(samples, requests, route="/metrics", status="200"), 1)  # the first scrape
        self.assertEqual(types["kvpay_http_request_duration_seconds"], "histogram")
        buckets = sorted(((float(dict(labels)["le"]), value) for (name, labels), value in samples.items()
                          if name == "kvpay_http_request_duration_seconds_bucket"))
        self.assertEqual(buckets[-1][0], float("inf"))
        self.assertEqual([v for _, v in buckets], sorted(v for _, v in buckets))  # cumulative
        self.assertEqual(buckets[-1][1], 8)
        self.assertEqual(count(samples, "kvpay_http_request_duration_seconds_count"), 8)
        first_code = re.search(rb'"return_code": ?"(\d\d)"', jsonl.splitlines()[0]).group(1).decode()
        expected_codes[first_code] += 1  # the single claim, the first of the file
        for point in swept:  # each point of the sweep, as a claim of its own
            expected_codes[point["return_code"]] = expected_codes.get(point["return_code"], 0) + 1
        got_codes = {dict(labels)["code"]: value for (name, labels), value in samples.items()
                     if name == "kvpay_claims_total"}
        self.assertEqual(got_codes, expected_codes)
        self.assertEqual(count(samples, "kvpay_batches_running"), 0)
        self.assertEqual(count(samples, "kvpay_http_request_body_bytes_total"), sent_in)
        # The first scrape's answer counts too; the second's not yet.
        self.assertGreater(count(samples, "kvpay_http_response_body_bytes_total"), sent_out)

    def test_only_get_and_head(self):
        with Server() as server:
            status, headers, _ = server.request("POST", "/metrics", b"", {"Content-Type": "text/plain"})
            self.assertEqual((status, headers.get("allow")), (405, "GET, HEAD"))
            status, _, body = server.request("HEAD", "/metrics")
            self.assertEqual((status, body), (200, b""))

    def test_the_parser_refuses_what_breaks_the_rules(self):
        good = "# HELP kvpay_x_total X.\n# TYPE kvpay_x_total counter\nkvpay_x_total 1\n"
        parse(good)
        for bad in (good.replace("_total", ""), good + "kvpay_x_total 2\n", good.rstrip("\n"),
                    good.replace("kvpay_x_total 1", "kvpay_x_total{a=b} 1"), good.replace("kvpay_x", "kvpay-x"),
                    good.replace("counter", "gauge"), good + "kvpay_y 1\n",
                    "# TYPE kvpay_x_total counter\nkvpay_x_total 1\n"):
            with self.subTest(text=bad):
                with self.assertRaises(AssertionError):
                    parse(bad)


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
