/*
 * Turns a request's head into a Plan without touching a socket or a body. plan_request cuts the
 * query off the target, looks the path up among the API's endpoints, then among the page's assets,
 * and checks the method once the path is known. A GET takes its document from memory; a POST goes
 * to post_plan, which chooses by Content-Type and, for a batch, by Accept too. A refusal is a Plan
 * like the others, with an error status in its answer.
 */
#include "serve/routes.h"

#include <array>
#include <optional>
#include <string>

#include "common/catalog_json.h"
#include "serve/openapi.h"
#include "serve/web_assets.h"

namespace kvpay::serve {
namespace {

constexpr std::string_view kNdjson = "application/x-ndjson";
constexpr std::string_view kCsv = "text/csv";

// A path of the API and the documents its GET answers with (null for POST).
struct Endpoint {
  std::string_view path;
  bool post;
  const std::string& (*document)();
};

// Like the documents below, built on the first request and kept for the life of the process; the
// language makes that first initialization safe when several connection threads arrive together.
const std::string& healthz() {
  static const std::string body = "{\"status\": \"ok\"}\n";
  return body;
}
const std::string& columns() {
  static const std::string body = cli::columns_json();
  return body;
}
const std::string& codes() {
  static const std::string body = cli::codes_json();
  return body;
}
const std::string& version() {
  static const std::string body = cli::version_json();
  return body;
}
const std::string& openapi() {
  static const std::string body = openapi_json();
  return body;
}

// Entries with post set have no document, so plan_request must test post before it calls
// document().
constexpr std::array<Endpoint, 7> kEndpoints{{
    {"/v1/price", true, nullptr},
    {"/v1/explain", true, nullptr},
    {"/v1/columns", false, columns},
    {"/v1/codes", false, codes},
    {"/v1/version", false, version},
    {"/healthz", false, healthz},
    {"/openapi.json", false, openapi},
}};

bool is_get(std::string_view method) { return method == "GET" || method == "HEAD"; }

Plan answer(Answer a) {
  Plan p;
  p.answer = std::move(a);
  return p;
}

Plan wrong_method(std::string_view allow) {
  Answer a = error_answer(405, "method not allowed");
  a.allow = allow;
  return answer(std::move(a));
}

std::optional<cli::Format> batch_format(std::string_view type) {
  if (type == kNdjson) return cli::Format::jsonl;
  if (type == kCsv) return cli::Format::csv;
  return std::nullopt;
}

// The format an Accept header asks for: the first of its entries that
// names a batch format; the input's for none or a wildcard; nothing when
// it names only types the service cannot write.
std::optional<cli::Format> accepted(std::string_view accept, cli::Format input) {
  if (accept.find_first_not_of(" \t") == std::string_view::npos) return input;
  bool any = false;
  while (!accept.empty()) {
    const std::size_t comma = accept.find(',');
    // media_type drops parameters, q weights included, so order alone decides: "text/csv;q=0.1,
    // application/x-ndjson" gives csv.
    const std::string type = media_type(accept.substr(0, comma));
    accept.remove_prefix(comma == std::string_view::npos ? accept.size() : comma + 1);
    if (auto f = batch_format(type)) return f;
    any = any || type == "*/*" || type == "text/*" || type == "application/*";
  }
  if (any) return input;
  return std::nullopt;
}

Plan post_plan(const Endpoint& e, const Head& head) {
  const std::string type = media_type(head.content_type);
  const bool explain = e.path == "/v1/explain";
  if (type == kJson) {
    Plan p;
    p.action = explain ? Action::explain : Action::price;
    return p;
  }
  // An explain request has no batch form, so it is left without a format here and gets the 415
  // even for text/csv.
  const std::optional<cli::Format> input = explain ? std::nullopt : batch_format(type);
  if (!input)
    return answer(error_answer(
        415, explain ? "unsupported content type: expected application/json"
                     : "unsupported content type: expected application/json, application/x-ndjson "
                       "or text/csv"));
  // Accept is looked at for batches only; a single claim has returned above whatever it asks for.
  const std::optional<cli::Format> output = accepted(head.accept, *input);
  if (!output)
    return answer(error_answer(406,
                               "not acceptable: a batch is answered as application/x-ndjson "
                               "or text/csv"));
  Plan p;
  p.action = Action::batch;
  p.input = *input;
  p.output = *output;
  return p;
}

}  // namespace

std::string_view path_of(std::string_view target) {
  // Without '?' or '#' the search gives npos, and substr then keeps the whole target.
  return target.substr(0, target.find_first_of("?#"));
}

std::string media_type(std::string_view value) {
  value = value.substr(0, value.find(';'));
  std::string out;
  // Only A to Z are folded, whatever the locale; blanks go wherever they stand, not just at the
  // ends.
  for (char c : value)
    if (c != ' ' && c != '\t') out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

std::string_view batch_content_type(cli::Format format) {
  return format == cli::Format::jsonl ? kNdjson : kCsv;
}

Plan plan_request(const Head& head) {
  const std::string_view path = path_of(head.target);
  for (const Endpoint& e : kEndpoints) {
    if (e.path != path) continue;
    if (e.post) return head.method == "POST" ? post_plan(e, head) : wrong_method("POST");
    // HEAD gets the same plan as GET, body included; Session::send leaves the body out but keeps
    // its length.
    if (!is_get(head.method)) return wrong_method("GET, HEAD");
    Answer a;
    a.body = e.document();
    return answer(std::move(a));
  }
  // Reached only when no endpoint has this path, so an endpoint hides an asset of the same name.
  if (const web::Asset* asset = web::find_asset(path)) {
    if (!is_get(head.method)) return wrong_method("GET, HEAD");
    Answer a;
    a.content_type = asset->content_type;
    a.body = asset->body;
    a.page = true;
    return answer(std::move(a));
  }
  return answer(error_answer(404, "no such path"));
}

}  // namespace kvpay::serve
