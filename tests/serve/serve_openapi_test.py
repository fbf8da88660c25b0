"""The service's OpenAPI document: valid OpenAPI 3.0 by the official JSON
schema of OpenAPI 3.0 (--openapi-schema, Debian's openapi-specification,
read with Debian's python3-jsonschema) and by a structural check of the
parts the document uses; what client generators need (an operationId and
examples for every operation, servers, amounts with their scale, the
answers each route gives); its schemas equal to the layout the service
reports, and the service's real answers valid by those schemas.

  serve_openapi_test.py --openapi-schema /usr/share/openapi-specification/schemas/v3.0/schema.json \
                        --kvpay ... --examples ... --generator ... --source ...
"""

import argparse
import copy
import json
import os
import re
import sys
import tempfile
import unittest
from decimal import Decimal

import jsonschema

from serve_support import Server, example, read

NUMBER = (int, float, Decimal)
OFFICIAL_SCHEMA = argparse.Namespace(path=None)

METHODS = {"get", "put", "post", "delete", "options", "head", "patch", "trace"}
TYPES = {"string", "number", "integer", "boolean", "array", "object"}
# Schema keywords of OpenAPI 3.0 and the JSON type each takes.
SCHEMA_WORDS = {
    "type": str, "format": str, "description": str, "title": str, "nullable": bool, "enum": list,
    "properties": dict, "required": list, "additionalProperties": (bool, dict), "items": dict,
    "oneOf": list, "anyOf": list, "allOf": list, "not": dict, "maximum": NUMBER,
    "minimum": NUMBER, "maxLength": int, "minLength": int, "maxItems": int, "minItems": int,
    "pattern": str, "default": object, "example": object, "readOnly": bool, "writeOnly": bool,
    "multipleOf": NUMBER, "$ref": str,
}


class OpenApiChecker:
    """Collects every way a document breaks the OpenAPI 3.0 rules it uses."""

    def __init__(self, doc):
        self.doc = doc
        self.problems = []

    def fail(self, where, what):
        self.problems.append("%s: %s" % (where, what))

    def resolve(self, ref, where):
        if not ref.startswith("#/"):
            self.fail(where, "reference outside the document: " + ref)
            return None
        node = self.doc
        for part in ref[2:].split("/"):
            if not isinstance(node, dict) or part not in node:
                self.fail(where, "reference does not resolve: " + ref)
                return None
            node = node[part]
        return node

    def schema(self, s, where):
        if not isinstance(s, dict):
            return self.fail(where, "a schema must be an object")
        if "$ref" in s:
            if len(s) != 1:
                self.fail(where, "$ref takes no siblings in OpenAPI 3.0")
            return self.resolve(s["$ref"], where)
        for key, value in s.items():
            if key.startswith("x-"):
                continue
            if key not in SCHEMA_WORDS:
                self.fail(where, "unknown schema keyword " + key)
            elif not isinstance(value, SCHEMA_WORDS[key]) or isinstance(value, bool) and SCHEMA_WORDS[key] in (
                    int, NUMBER):
                self.fail(where, "%s has the wrong type" % key)
        if "type" in s and s["type"] not in TYPES:
            self.fail(where, "type must be one of %s, not %r" % (sorted(TYPES), s["type"]))
        if s.get("type") == "array" and "items" not in s:
            self.fail(where, "an array schema needs items")
        for name, sub in s.get("properties", {}).items():
            self.schema(sub, where + "/properties/" + name)
        for name in s.get("required", []):
            if name not in s.get("properties", {}):
                self.fail(where, "required property %s is not defined" % name)
        for word in ("oneOf", "anyOf", "allOf"):
            for i, sub in enumerate(s.get(word, [])):
                self.schema(sub, "%s/%s/%d" % (where, word, i))
        for word in ("items", "not"):
            if word in s:
                self.schema(s[word], where + "/" + word)
        if isinstance(s.get("additionalProperties"), dict):
            self.schema(s["additionalProperties"], where + "/additionalProperties")

    def content(self, c, where):
        if not isinstance(c, dict) or not c:
            return self.fail(where, "content must map media types to objects")
        for media, obj in c.items():
            if not re.match(r"^[a-z*]+/[a-z0-9.+*-]+$", media):
                self.fail(where, "not a media type: " + media)
            if "schema" in obj:
                self.schema(obj["schema"], where + "/" + media + "/schema")

    def check(self):
        d = self.doc
        if not re.match(r"^3\.0\.\d+$", str(d.get("openapi"))):
            self.fail("openapi", "must be 3.0.x")
        info = d.get("info", {})
        for key in ("title", "version"):
            if not isinstance(info.get(key), str):
                self.fail("info", key + " must be a string")
        if not isinstance(d.get("paths"), dict) or not d["paths"]:
            self.fail("paths", "must be a non-empty object")
        for path, item in d.get("paths", {}).items():
            if not path.startswith("/"):
                self.fail(path, "a path must begin with /")
            for method, op in item.items():
                where = "%s %s" % (method, path)
                if method not in METHODS:
                    self.fail(where, "not an HTTP method")
                    continue
                responses = op.get("responses")
                if not isinstance(responses, dict) or not responses:
                    self.fail(where, "needs responses")
                    continue
                for status, res in responses.items():
                    if not re.match(r"^([1-5]\d\d|[1-5]XX|default)$", status):
                        self.fail(where, "not a status: " + status)
                    if not isinstance(res.get("description"), str):
                        self.fail(where + " " + status, "a response needs a description")
                    if "content" in res:
                        self.content(res["content"], where + " " + status)
                if "requestBody" in op:
                    self.content(op["requestBody"].get("content"), where + " requestBody")
        for name, s in d.get("components", {}).get("schemas", {}).items():
            self.schema(s, "#/components/schemas/" + name)
        return self.problems


def valid(value, schema, doc):
    """True when value is valid by the schema (the keywords the document
    uses)."""
    if "$ref" in schema:
        node = doc
        for part in schema["$ref"][2:].split("/"):
            node = node[part]
        return valid(value, node, doc)
    if value is None:
        return bool(schema.get("nullable"))
    if "oneOf" in schema:
        return sum(valid(value, s, doc) for s in schema["oneOf"]) == 1
    kinds = {"string": str, "number": NUMBER, "integer": int, "boolean": bool, "array": list,
             "object": dict}
    t = schema.get("type")
    if t and (not isinstance(value, kinds[t]) or isinstance(value, bool) and t != "boolean"):
        return False
    if "enum" in schema and value not in schema["enum"]:
        return False
    if "maximum" in schema and value > schema["maximum"] or "minimum" in schema and value < schema["minimum"]:
        return False
    if "multipleOf" in schema and Decimal(str(value)) % Decimal(str(schema["multipleOf"])) != 0:
        return False
    if "maxLength" in schema and len(value) > schema["maxLength"]:
        return False
    if "pattern" in schema and not re.search(schema["pattern"], value):
        return False
    if "maxItems" in schema and len(value) > schema["maxItems"]:
        return False
    if t == "array" and not all(valid(v, schema["items"], doc) for v in value):
        return False
    if t == "object":
        props = schema.get("properties", {})
        if any(k not in value for k in schema.get("required", [])):
            return False
        more = schema.get("additionalProperties")
        for k, v in value.items():
            if k in props:
                if not valid(v, props[k], doc):
                    return False
            elif more is False or isinstance(more, dict) and not valid(v, more, doc):
                return False
    return True


def exact(body):
    """A JSON document with its numbers as decimals, as written."""
    return json.loads(body, parse_float=Decimal)


def operations(doc):
    """(path, method, operation) of every operation of the document."""
    return [(path, method, op) for path, item in doc["paths"].items() for method, op in item.items()]


class OpenApi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.doc = exact(cls.server.request("GET", "/openapi.json")[2])
        cls.columns = json.loads(cls.server.request("GET", "/v1/columns")[2])

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()

    def test_the_document_is_valid_openapi(self):
        self.assertEqual(OpenApiChecker(self.doc).check(), [])

    def official_problems(self, doc):
        with open(OFFICIAL_SCHEMA.path, encoding="utf-8") as f:
            schema = json.load(f)
        document = json.loads(json.dumps(doc, default=float))  # as a client reads it
        return [f"{'/'.join(map(str, e.absolute_path))}: {e.message[:200]}"
                for e in jsonschema.Draft4Validator(schema).iter_errors(document)]

    def test_the_document_is_valid_by_the_official_openapi_schema(self):
        self.assertEqual(self.official_problems(self.doc), [])

    def test_the_official_schema_refuses_what_breaks_a_document(self):
        def broken(change):
            doc = copy.deepcopy(self.doc)
            change(doc)
            return doc
        cases = {
            "a response without a description": lambda d: d["paths"]["/v1/sweep"]["post"]["responses"]["200"].pop(
                "description"),
            "an operationId that is no string": lambda d: d["paths"]["/healthz"]["get"].update(operationId=7),
            "servers that are no list": lambda d: d.update(servers={"url": "/"}),
            "a server without a url": lambda d: d["servers"][0].pop("url"),
            "an unknown key in an operation": lambda d: d["paths"]["/v1/price"]["post"].update(nonsense=1),
            "a security scheme of no type": lambda d: d["components"]["securitySchemes"]["bearer"].pop("type"),
        }
        for what, change in cases.items():
            with self.subTest(what):
                self.assertNotEqual(self.official_problems(broken(change)), [])

    def test_every_operation_has_a_unique_id_and_examples_valid_by_their_schemas(self):
        ids = [op.get("operationId") for _, _, op in operations(self.doc)]
        self.assertTrue(all(isinstance(i, str) and i for i in ids), ids)
        self.assertEqual(len(ids), len(set(ids)))
        for path, method, op in operations(self.doc):
            with self.subTest(path=path, method=method):
                contents = [op["responses"]["200"]["content"]]
                if "requestBody" in op:
                    contents.append(op["requestBody"]["content"])
                for content in contents:
                    for media, obj in content.items():
                        self.assertIn("example", obj, media)
                        self.assertTrue(valid(obj["example"], obj["schema"], self.doc), media)

    def test_the_examples_are_the_services_own_answers(self):
        for path, method, op in operations(self.doc):
            shown = op["responses"]["200"]["content"]
            if method != "post" or "application/json" not in shown:
                continue
            with self.subTest(path=path):
                request = op["requestBody"]["content"]["application/json"]["example"]
                answer = self.server.request("POST", path, json.dumps(request, default=str),
                                             {"Content-Type": "application/json"})
                self.assertEqual(answer[0], 200)
                self.assertEqual(shown["application/json"]["example"], exact(answer[2]))
        self.assertEqual(self.doc["paths"]["/v1/version"]["get"]["responses"]["200"]["content"][
            "application/json"]["example"], exact(self.server.request("GET", "/v1/version")[2]))

    def test_servers_name_the_address_the_service_listens_on(self):
        (server,) = self.doc["servers"]
        variables = {name: v["default"] for name, v in server["variables"].items()}
        self.assertEqual(re.sub(r"\{(\w+)\}", lambda m: variables[m.group(1)], server["url"]),
                         "http://127.0.0.1:8042")

    def test_amounts_carry_their_scale(self):
        schemas = self.doc["components"]["schemas"]
        sides = (("input", schemas["Claim"]["properties"]), ("output", schemas["PricedRow"]["properties"]))
        for side, props in sides:
            for f in self.columns[side]:
                if f["kind"] not in ("digits", "signed_digits") or f["column"] not in props:
                    continue
                with self.subTest(side=side, column=f["column"]):
                    prop = props[f["column"]]
                    numbers = [s for s in prop.get("oneOf", [prop]) if s.get("type") == "number"]
                    self.assertEqual(len(numbers), 1)
                    self.assertEqual(numbers[0]["x-scale"], f["scale"])
                    self.assertEqual(numbers[0]["multipleOf"], Decimal(1).scaleb(-f["scale"]))
                    self.assertEqual(numbers[0]["format"], "decimal")
                    texts = [s for s in prop.get("oneOf", []) if s.get("type") == "string"]
                    for text in texts:
                        self.assertEqual((text["x-scale"], text["format"]), (f["scale"], "decimal"))
                        self.assertTrue(re.search(text["pattern"], " 1.50 "))
                        self.assertFalse(re.search(text["pattern"], "1e3"))

    def test_null_is_allowed_where_the_service_takes_it(self):
        schemas = self.doc["components"]["schemas"]
        claim = json.loads(read(example("claims.jsonl")).splitlines()[0])
        for column in claim:
            with self.subTest(column=column):
                status, _, body = self.server.price(json.dumps(dict(claim, **{column: None})))
                self.assertEqual(status, 200, body)
                self.assertTrue(schemas["Claim"]["properties"][column].get("nullable"))
        self.assertTrue(valid(exact(self.server.price(json.dumps(dict(claim, id=None)))[2]), schemas["PricedRow"],
                              self.doc))

    def test_every_answer_of_each_route_is_documented(self):
        claim = read(example("claims.jsonl")).splitlines()[0]
        json_type = {"Content-Type": "application/json"}
        sweep = b'{"claim": %s, "column": "day_count", "from": 1, "to": 2}' % claim
        cases = [
            # (method, path, body, headers)
            ("POST", "/v1/price", claim, json_type),
            ("POST", "/v1/price", claim + b"\n", {"Content-Type": "application/x-ndjson"}),
            ("POST", "/v1/price", read(example("claims.csv")), {"Content-Type": "text/csv"}),
            ("POST", "/v1/price", claim, {"Content-Type": "text/csv", "Accept": "text/csv"}),
            ("POST", "/v1/price", claim, {"Content-Type": "application/x-ndjson", "Accept": "text/csv;q=0, "
                                          "application/x-ndjson;q=0"}),
            ("POST", "/v1/price", b"[]", json_type),
            ("POST", "/v1/price", b'{"age": "x"}', json_type),
            ("POST", "/v1/price", claim, {"Content-Type": "text/plain"}),
            ("POST", "/v1/price", claim, dict(json_type, **{"Content-Encoding": "gzip"})),
            ("POST", "/v1/price", b"{" + b" " * (64 * 1024) + b"}", json_type),
            ("POST", "/v1/explain", claim, json_type),
            ("POST", "/v1/explain", b"{", json_type),
            ("POST", "/v1/explain", b'{"age": "x"}', json_type),
            ("POST", "/v1/explain", claim, {"Content-Type": "text/csv"}),
            ("POST", "/v1/sweep", sweep, json_type),
            ("POST", "/v1/sweep", b'{"column": "age"}', json_type),
            ("POST", "/v1/sweep", b"[", json_type),
            ("POST", "/v1/sweep", sweep, {"Content-Type": "text/csv"}),
            ("POST", "/v1/sweep", b"{" + b" " * (64 * 1024) + b"}", json_type),
            ("GET", "/v1/columns", None, {}),
            ("GET", "/v1/codes", None, {}),
            ("GET", "/v1/version", None, {}),
            ("GET", "/v1/version", None, {"Host": "elsewhere.example"}),
            ("GET", "/healthz", None, {}),
            ("GET", "/metrics", None, {}),
            ("GET", "/openapi.json", None, {}),
        ]
        seen = set()
        for method, path, body, headers in cases:
            status, got, answer = self.server.request(method, path, body, headers)
            seen.add((path, status))
            self.assert_documented(method, path, status, got.get("content-type", ""))
        for path in self.doc["paths"]:
            self.assertIn((path, 200), seen)
        with tempfile.TemporaryDirectory() as d:
            tokens = os.path.join(d, "tokens")
            with open(tokens, "w") as f:
                f.write("a-token-of-the-test\n")
            os.chmod(tokens, 0o600)
            with Server("--token-file", tokens) as guarded:
                for path, method, _ in operations(self.doc):
                    status, got, _ = guarded.request(method.upper(), path, b"{}" if method == "post" else None,
                                                     {"Content-Type": "application/json"})
                    self.assert_documented(method.upper(), path, status, got.get("content-type", ""))

    def assert_documented(self, method, path, status, content_type):
        responses = self.doc["paths"][path][method.lower()]["responses"]
        self.assertIn(str(status), responses, f"{method} {path}")
        media = content_type.split(";")[0].strip()
        self.assertIn(media, responses[str(status)]["content"], f"{method} {path} {status}")

    def test_the_checker_finds_what_breaks_a_document(self):
        broken = [
            ("openapi", "2.0"), ("paths", {}), ("paths", {"nopath": {"get": {"responses": {"200": {}}}}}),
            ("paths", {"/x": {"fetch": {"responses": {"200": {"description": ""}}}}}),
            ("paths", {"/x": {"get": {"responses": {"999": {"description": ""}}}}}),
            ("components", {"schemas": {"A": {"type": "null"}}}),
            ("components", {"schemas": {"A": {"type": "array"}}}),
            ("components", {"schemas": {"A": {"$ref": "#/components/schemas/B"}}}),
            ("components", {"schemas": {"A": {"type": "object", "required": ["b"]}}}),
            ("components", {"schemas": {"A": {"maxLenght": 3}}}),
        ]
        for key, value in broken:
            with self.subTest(key=key, value=value):
                doc = dict(self.doc, **{key: value})
                self.assertNotEqual(OpenApiChecker(doc).check(), [])

    def test_every_endpoint_is_described(self):
        for path in ("/v1/price", "/v1/explain", "/v1/sweep", "/v1/columns", "/v1/codes", "/v1/version",
                     "/healthz", "/metrics", "/openapi.json"):
            self.assertIn(path, self.doc["paths"])

    def test_schemas_come_from_the_layout(self):
        schemas = self.doc["components"]["schemas"]
        claim = schemas["Claim"]["properties"]
        self.assertEqual(list(claim), ["id"] + [f["column"] for f in self.columns["input"]])
        row = schemas["PricedRow"]["properties"]
        self.assertEqual(list(row), ["id", "return_code", "outcome", "error"] +
                         [f["column"] for f in self.columns["output"][1:]])
        for f in self.columns["input"]:
            self.assertEqual((claim[f["column"]]["x-kvpay-width"], claim[f["column"]]["x-kvpay-scale"],
                              claim[f["column"]]["x-kvpay-kind"]), (f["width"], f["scale"], f["kind"]))
        codes = [c["code"] for c in json.loads(self.server.request("GET", "/v1/codes")[2])["codes"]]
        self.assertEqual(row["return_code"]["enum"], codes)

    def test_real_claims_and_answers_are_valid_by_the_schemas(self):
        schemas = self.doc["components"]["schemas"]
        for line in read(example("claims.jsonl")).splitlines():
            claim = exact(line)
            self.assertTrue(valid(claim, schemas["Claim"], self.doc), line)
            self.assertFalse(valid(dict(claim, nonsense=1), schemas["Claim"], self.doc))
            answer = self.server.price(line)
            self.assertTrue(valid(exact(answer[2]), schemas["PricedRow"], self.doc), answer[2])
            explained = self.server.request("POST", "/v1/explain", line, {"Content-Type": "application/json"})
            self.assertTrue(valid(exact(explained[2]), schemas["Explanation"], self.doc))
        for path, name in (("/v1/columns", "Columns"), ("/v1/codes", "Codes"), ("/v1/version", "Version"),
                           ("/healthz", "Health")):
            self.assertTrue(valid(json.loads(self.server.request("GET", path)[2]), schemas[name], self.doc))
        error = self.server.price(b"[]")
        self.assertTrue(valid(json.loads(error[2]), schemas["Error"], self.doc))
        claim = exact(read(example("claims.jsonl")).splitlines()[4])
        request = {"claim": claim, "column": "charges", "from": "16430", "to": "16440", "step": "0.5"}
        self.assertTrue(valid(request, schemas["SweepRequest"], self.doc))
        self.assertFalse(valid(dict(request, step=None), schemas["SweepRequest"], self.doc))
        answer = self.server.request("POST", "/v1/sweep", json.dumps(request, default=str),
                                     {"Content-Type": "application/json"})
        self.assertEqual(answer[0], 200)
        self.assertTrue(valid(exact(answer[2]), schemas["Sweep"], self.doc))


if __name__ == "__main__":
    from serve_support import main
    own = argparse.ArgumentParser(add_help=False)
    own.add_argument("--openapi-schema", required=True)
    parsed, rest = own.parse_known_args()
    OFFICIAL_SCHEMA.path = parsed.openapi_schema
    sys.argv[1:] = rest
    main(__doc__)
