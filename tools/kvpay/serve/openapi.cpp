/*
 * Builds the service's OpenAPI 3.0.3 description by joining JSON text, with no JSON tree in
 * between. Small helpers write a media type, a response or a list of errors; operation() joins
 * them into one path item, and openapi_json() sets the path items between the document's head and
 * its component schemas. The examples of the claim routes are real answers, obtained by running
 * the example claim through the functions that answer those routes. Since everything is pasted as
 * text, each helper has its own rule about which arguments are finished JSON and which are plain
 * text to be quoted, and about who writes the commas and braces.
 */
#include "serve/openapi.h"

#include <initializer_list>
#include <string_view>

#include "common/catalog_json.h"
#include "serve/claim_answer.h"
#include "serve/metrics.h"
#include "serve/openapi_schemas.h"
#include "serve/sweep_answer.h"

namespace kvpay::serve {
namespace {

// The claim of the examples: three days, every factor 1.00.
constexpr std::string_view kExampleClaim =
    "{\"id\": \"neutral-3d\", \"claim_date\": \"20240315\", \"status_code\": \"30\", \"age\": 40, "
    "\"group_code\": \"100\", \"day_count\": 3, \"outlier_indicator\": \"N\", "
    "\"treatment_count\": 0, \"charges\": 0.00, \"provider_effective_date\": \"20240101\", "
    "\"exclusion_indicator\": \"N\", \"first_day_indicator\": \"N\", \"blend_indicator\": \"4\", "
    "\"facility_rate\": 0.00, \"facility_ratio\": 0, \"cost_ratio\": 0.500, \"site_code\": "
    "\"001\", \"wage_index_effective_date\": \"20240101\", \"area_index\": 1.0000}";

// The claim goes in as a nested object, not as a quoted string, so kExampleClaim must itself be
// valid JSON.
std::string example_sweep_request() {
  return "{\"claim\": " + std::string(kExampleClaim) +
         ", \"column\": \"day_count\", \"from\": 1, \"to\": 3, \"step\": 1}";
}

// A JSON document without the line end it is written with.
std::string document(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // Answers are set inside a larger document, where a comma or brace follows directly; only line
  // ends at the very end are taken off, those within the text stay.
  return text;
}

// The error answers, by status, and when each is given.
struct ErrorAnswer {
  std::string_view status;
  std::string_view when;
};
// The only source of the error descriptions. A status a route lists without an entry here is left
// out of the document silently, so add the entry first. The order here does not matter: errors()
// follows the order of its argument.
constexpr ErrorAnswer kErrors[] = {
    {"400",
     "a request the HTTP parser refuses, no Host or two; for a body: unreadable JSON, invalid "
     "UTF-8, not an object; a Transfer-Encoding that does not end with chunked"},
    {"401", "with --token-file: no Authorization: Bearer header with a token of the file"},
    {"406", "Accept rules out both formats a batch is written in"},
    {"408",
     "the request line and headers, or the body, did not arrive in time; a batch's body that "
     "came under --min-body-rate"},
    {"413", "a body over --max-claim-bytes (at once, with Expect: 100-continue)"},
    {"415",
     "a content type the path does not take, or a Content-Encoding other than identity (a batch "
     "may also be gzip or zstd)"},
    {"421", "the Host header is not a loopback name nor one --allow-host gave"},
    {"422",
     "a key or value the tool would refuse, with its message, the key or column at fault "
     "(field) and the claim's id"},
    {"431", "request line and header fields over --max-header-bytes"},
    {"501", "a transfer coding besides chunked"},
    {"503", "--max-batches batches are being priced already; Retry-After: 1"},
    {"507", "a batch's answer has no room to wait (--spool-dir, --max-spool) while it is not read"},
};

// Gives a whole content object, outer braces included. Both arguments must be finished JSON, as
// they are pasted unquoted; an empty example leaves the member out.
std::string json_content(std::string_view schema, std::string_view example = {}) {
  std::string out = "{\"application/json\": {\"schema\": " + std::string(schema);
  if (!example.empty()) out += ", \"example\": " + std::string(example);
  return out + "}}";
}

// A media type whose body is text, with an example of it.
std::string text_content(std::string_view type, std::string_view example) {
  // Unlike json_content, this gives one member without the surrounding braces, so that several
  // types can be joined in one content object. The example is quoted because a CSV or NDJSON body
  // is not a JSON value here but a string, line ends and all.
  return json_quoted(type) +
         ": {\"schema\": {\"type\": \"string\"}, \"example\": " + json_quoted(example) + "}";
}

// headers: the response's headers object, or none.
std::string response(std::string_view status, std::string_view description,
                     std::string_view content, std::string_view headers = {}) {
  // Status and description are plain text and get quoted; content and headers must be finished
  // JSON objects. The result is one member of a responses object, with no comma before or after
  // it.
  return json_quoted(status) + ": {\"description\": " + json_quoted(description) +
         (headers.empty() ? "" : ", \"headers\": " + std::string(headers)) +
         ", \"content\": " + std::string(content) + "}";
}

// Each response is preceded by ", ", so the result can follow the 200 response directly, and an
// empty list adds nothing: {"413", "415"} gives `, "413": {...}, "415": {...}`.
std::string errors(std::initializer_list<std::string_view> statuses) {
  std::string out;
  for (std::string_view status : statuses)
    for (const ErrorAnswer& e : kErrors)
      if (e.status == status)
        out += ", " + response(e.status, e.when, json_content(schema_ref("Error")));
  return out;
}

// What every request may be answered besides its own answers.
std::string common_errors(bool open) {
  // An open route is answered without a token, so it has no 401 to describe.
  return open ? errors({"400", "408", "421", "431"}) : errors({"400", "401", "408", "421", "431"});
}

// The views are not copied: whatever id, summary and description point to must live until
// operation() has returned, which holds for the string literals passed here. The parts that are
// put together at run time are strings, so that the operation owns them.
struct Operation {
  std::string_view method;
  std::string_view id;  // operationId
  std::string_view summary;
  std::string_view description;
  std::string request;  // the requestBody, or ""
  std::string ok;       // the 200 response
  std::string errors;   // the error responses, each after ", "
  bool open = false;    // answered without a token
};

std::string operation(const Operation& o) {
  std::string out = "{";
  out += json_quoted(o.method) + ": {\"operationId\": " + json_quoted(o.id) +
         ", \"summary\": " + json_quoted(o.summary);
  if (!o.description.empty()) out += ", \"description\": " + json_quoted(o.description);
  // An empty list overrides the security stated for the whole document, which is how OpenAPI marks
  // an operation that needs no credentials.
  if (o.open) out += ", \"security\": []";
  if (!o.request.empty()) out += ", \"requestBody\": " + o.request;
  // The 200 response must not be empty, since the errors after it begin with a comma. The three
  // braces close the responses, the operation and the path item opened at the start.
  return out + ", \"responses\": {" + o.ok + common_errors(o.open) + o.errors + "}}}";
}

std::string get(std::string_view id, std::string_view summary, std::string_view schema,
                std::string_view example, bool open = false) {
  // Fields are filled by position, in the order Operation declares them. The request is empty, so
  // no requestBody is written, and the errors are empty, so only the common ones appear.
  Operation o{"get",   id,
              summary, "Accept: application/json (or none).",
              "",      response("200", summary, json_content(schema, example)),
              "",      open};
  return operation(o);
}

std::string price_path() {
  const std::string claim(kExampleClaim);
  // Prices the example claim for real, so the example row follows any change in the output
  // columns. The answer's status is not looked at: kExampleClaim has to remain a claim that
  // read_claim accepts. The return codes in the answer are dropped, not counted.
  const std::string row = document(price_answer(kExampleClaim).body);
  const std::string csv_row = "id,claim_date,day_count,...\nneutral-3d,20240315,3,...\n";
  Operation o;
  o.method = "post";
  o.id = "price";
  o.summary = "Price one claim (JSON) or a batch (NDJSON or CSV, streamed)";
  o.description =
      "A batch is answered in the format Accept prefers, weighed by its q values: "
      "application/x-ndjson or text/csv (by default the input's); q=0 rules one out, and 406 "
      "answers an Accept that rules out both. A batch's body may be sent with "
      "Content-Encoding gzip or zstd; its answer is sent compressed, gzip or zstd, when "
      "Accept-Encoding asks for it, weighed by its q values, and as it is otherwise. One claim "
      "is answered application/json, never compressed.";
  // The content object is written out here because json_content closes its object after one type,
  // while this route takes three. The claim appears raw under application/json, and as a quoted
  // line with its line end put back under application/x-ndjson.
  o.request = "{\"required\": true, \"content\": {\"application/json\": {\"schema\": " +
              schema_ref("Claim") + ", \"example\": " + claim + "}, " +
              text_content("application/x-ndjson", claim + "\n") + ", " +
              text_content("text/csv", csv_row) + "}}";
  o.ok = response("200", "the priced row; for a batch one row per input row, in input order",
                  "{\"application/json\": {\"schema\": " + schema_ref("PricedRow") +
                      ", \"example\": " + row + "}, " +
                      text_content("application/x-ndjson", row + "\n") + ", " +
                      text_content("text/csv",
                                   "id,return_code,outcome,error,...\n"
                                   "neutral-3d,00,calculated,,...\n") +
                      "}",
                  "{\"Content-Encoding\": {\"description\": \"a batch's answer only, when "
                  "Accept-Encoding asks for gzip or zstd\", \"schema\": {\"type\": \"string\", "
                  "\"enum\": [\"gzip\", \"zstd\"]}}, \"Vary\": {\"description\": \"a "
                  "batch's answer: Accept-Encoding\", \"schema\": {\"type\": \"string\"}}}");
  o.errors = errors({"406", "408", "413", "415", "422", "501", "503", "507"});
  return operation(o);
}

// A route that reads one JSON body and answers it with one JSON document.
std::string single_path(std::string_view id, std::string_view summary,
                        std::string_view request_schema, const std::string& request,
                        std::string_view answer_schema, const std::string& answer) {
  // The request and answer texts are finished JSON and are pasted as the examples. The summary is
  // used twice, also as the description of the 200 response.
  Operation o;
  o.method = "post";
  o.id = id;
  o.summary = summary;
  o.description = "Content-Type: application/json; answered application/json.";
  o.request = "{\"required\": true, \"content\": " + json_content(request_schema, request) + "}";
  o.ok = response("200", summary, json_content(answer_schema, answer));
  o.errors = errors({"413", "415", "422", "501"});
  return operation(o);
}

std::string metrics_path() {
  // The example comes from a fresh Metrics object, not from the service's own, so it shows no live
  // numbers: requests and claims have only their HELP and TYPE lines, since zero counts are
  // skipped there, while the duration buckets all appear with 0. The last field, open, keeps its
  // default of false.
  Operation o{"get",
              "metrics",
              "The service's counters in the Prometheus text format",
              "Accept: text/plain (or none).",
              "",
              "\"200\": {\"description\": \"the counters\", \"content\": {" +
                  text_content("text/plain", Metrics().text(0)) + "}}",
              ""};
  return operation(o);
}

}  // namespace

std::string openapi_json() {
  // The text is built anew at each call, which prices, explains and sweeps the example claim
  // again. In the security list the empty object stands beside bearer because a token is needed
  // only when the service runs with --token-file; OpenAPI reads the list as alternatives.
  std::string out =
      "{\n  \"openapi\": \"3.0.3\",\n  \"info\": {\"title\": \"kvpay\", \"version\": " +
      json_quoted(kvpay_version()) +
      ", \"description\": \"Claims priced by the routine over HTTP; calculation version " +
      std::string(kvpay_calc_version()) +
      ". Amounts are JSON numbers written at their field's scale (x-scale, multipleOf): read "
      "them as decimals, not binary floating point.\"},\n"
      "  \"servers\": [{\"url\": \"{scheme}://{host}:{port}\", \"description\": \"kvpay serve "
      "--listen HOST:PORT\", \"variables\": {\"scheme\": {\"default\": \"http\", \"enum\": "
      "[\"http\", \"https\"]}, \"host\": {\"default\": \"127.0.0.1\"}, \"port\": {\"default\": "
      "\"8042\"}}}],\n"
      "  \"security\": [{}, {\"bearer\": []}],\n  \"paths\": {";
  // The first path has no comma before it; each later one brings its own, so a new route should be
  // added after this one in the same form.
  out += "\n    \"/v1/price\": " + price_path();
  out += ",\n    \"/v1/explain\": " + single_path("explain", "Explain one claim step by step",
                                                  schema_ref("Claim"), std::string(kExampleClaim),
                                                  schema_ref("Explanation"),
                                                  document(explain_answer(kExampleClaim).body));
  out += ",\n    \"/v1/sweep\": " +
         single_path("sweep", "Price one claim at every value of one numeric column",
                     schema_ref("SweepRequest"), example_sweep_request(), schema_ref("Sweep"),
                     document(sweep_answer(example_sweep_request()).body));
  out +=
      ",\n    \"/v1/columns\": " + get("columns", "The columns of a claim row and of a priced row",
                                       schema_ref("Columns"), document(cli::columns_json()));
  out += ",\n    \"/v1/codes\": " +
         get("codes", "The return codes", schema_ref("Codes"), document(cli::codes_json()));
  out += ",\n    \"/v1/version\": " + get("version", "The library and calculation versions",
                                          schema_ref("Version"), document(cli::version_json()));
  // The only route here passed as open, so it alone lists no 401 and has an empty security list.
  out += ",\n    \"/healthz\": " +
         get("health", "The service is up", schema_ref("Health"), "{\"status\": \"ok\"}", true);
  out += ",\n    \"/metrics\": " + metrics_path();
  // The example is a stub, not the document itself, which would otherwise have to contain its own
  // text.
  out += ",\n    \"/openapi.json\": " +
         get("openapi", "This document", "{\"type\": \"object\"}", "{\"openapi\": \"3.0.3\"}");
  // The components must define every name that schema_ref is given above, or the references in the
  // paths lead nowhere.
  out += "\n  },\n  \"components\": " + openapi_components() + "\n}\n";
  return out;
}

}  // namespace kvpay::serve
