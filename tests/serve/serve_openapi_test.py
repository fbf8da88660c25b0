"""The service's OpenAPI document: valid OpenAPI 3.0 by a structural check
of the parts the document uses, its schemas equal to the layout the
service reports, and the service's real answers valid by those schemas."""

import json
import re
import unittest

from serve_support import Server, example, read

METHODS = {"get", "put", "post", "delete", "options", "head", "patch", "trace"}
TYPES = {"string", "number", "integer", "boolean", "array", "object"}
# Schema keywords of OpenAPI 3.0 and the JSON type each takes.
SCHEMA_WORDS = {
    "type": str, "format": str, "description": str, "title": str, "nullable": bool, "enum": list,
    "properties": dict, "required": list, "additionalProperties": (bool, dict), "items": dict,
    "oneOf": list, "anyOf": list, "allOf": list, "not": dict, "maximum": (int, float),
    "minimum": (int, float), "maxLength": int, "minLength": int, "maxItems": int, "minItems": int,
    "pattern": str, "default": object, "example": object, "readOnly": bool, "writeOnly": bool,
    "multipleOf": (int, float), "$ref": str,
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
                    int, (int, float)):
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
    kinds = {"string": str, "number": (int, float), "integer": int, "boolean": bool, "array": list,
             "object": dict}
    t = schema.get("type")
    if t and (not isinstance(value, kinds[t]) or isinstance(value, bool) and t != "boolean"):
        return False
    if "enum" in schema and value not in schema["enum"]:
        return False
    if "maximum" in schema and value > schema["maximum"] or "minimum" in schema and value < schema["minimum"]:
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
        for k, v in value.items():
            if k in props:
                if not valid(v, props[k], doc):
                    return False
            elif schema.get("additionalProperties") is False:
                return False
    return True


class OpenApi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.doc = json.loads(cls.server.request("GET", "/openapi.json")[2])
        cls.columns = json.loads(cls.server.request("GET", "/v1/columns")[2])

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()

    def test_the_document_is_valid_openapi(self):
        self.assertEqual(OpenApiChecker(self.doc).check(), [])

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
        for path in ("/v1/price", "/v1/explain", "/v1/columns", "/v1/codes", "/v1/version", "/healthz",
                     "/openapi.json"):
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
            claim = json.loads(line)
            self.assertTrue(valid(claim, schemas["Claim"], self.doc), line)
            self.assertFalse(valid(dict(claim, nonsense=1), schemas["Claim"], self.doc))
            answer = self.server.price(line)
            self.assertTrue(valid(json.loads(answer[2]), schemas["PricedRow"], self.doc), answer[2])
            explained = self.server.request("POST", "/v1/explain", line, {"Content-Type": "application/json"})
            self.assertTrue(valid(json.loads(explained[2]), schemas["Explanation"], self.doc))
        for path, name in (("/v1/columns", "Columns"), ("/v1/codes", "Codes"), ("/v1/version", "Version"),
                           ("/healthz", "Health")):
            self.assertTrue(valid(json.loads(self.server.request("GET", path)[2]), schemas[name], self.doc))
        error = self.server.price(b"[]")
        self.assertTrue(valid(json.loads(error[2]), schemas["Error"], self.doc))


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
