/*
 * Turns a request's head into a Plan. plan_request() looks the path up in kEndpoints, then among
 * the web assets, and ends with 404; a GET is answered on the spot, while a POST goes on to
 * post_plan(), which checks content coding, content type and Accept in that order and stops at the
 * first it must refuse. next_item(), media_type() and accept_range() do the header parsing that
 * these checks share. transfer_refusal() and answer_coding() are left to the caller:
 * plan_request() calls neither.
 */
#include "serve/routes.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "common/catalog_json.h"
#include "common/messages.h"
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

// Like the four below, built at the first request for it and then kept; a function-local static is
// initialised once even when several threads ask at the same time.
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

// Paths match exactly, so a trailing slash makes a different path. A POST entry may leave its
// document null because plan_request() calls document only for the others; a GET entry needs one.
constexpr std::array<Endpoint, 8> kEndpoints{{
    {"/v1/price", true, nullptr},
    {"/v1/explain", true, nullptr},
    {"/v1/sweep", true, nullptr},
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

// Expects a type already passed through media_type(): "Text/CSV", or one with parameters, would
// not match.
std::optional<cli::Format> batch_format(std::string_view type) {
  if (type == kNdjson) return cli::Format::jsonl;
  if (type == kCsv) return cli::Format::csv;
  return std::nullopt;
}

// Accept weights in thousandths (a q-value has at most three decimals),
// so that they compare exactly.
constexpr int kFullWeight = 1000;

std::string_view trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The first item of a comma-separated list, trimmed; list keeps the rest.
std::string_view next_item(std::string_view& list) {
  const std::size_t comma = list.find(',');
  const std::string_view item = trimmed(list.substr(0, comma));
  // Taking the last item leaves the list empty, which ends the callers' loops: "a, b" gives "a"
  // and leaves " b", then gives "b".
  list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  return item;
}

// The weight a q-value gives ("0.5" gives 500); none for anything else.
std::optional<int> q_value(std::string_view text) {
  if (text.empty() || (text[0] != '0' && text[0] != '1')) return std::nullopt;
  int weight = text[0] == '1' ? kFullWeight : 0;
  if (text.size() == 1) return weight;
  // Five characters is the longest form, as in "0.125". "0.25" adds 2 * 100 and 5 * 10 for 250.
  if (text[1] != '.' || text.size() > 5) return std::nullopt;
  int place = 100;
  for (char c : text.substr(2)) {
    if (c < '0' || c > '9') return std::nullopt;
    weight += (c - '0') * place;
    place /= 10;
  }
  // Only a leading 1 can exceed the limit: "1.000" stays at 1000, while "1.001" gives 1001 and is
  // refused.
  if (weight > kFullWeight) return std::nullopt;
  return weight;
}

// One entry of an Accept header: its media range, lower case, and weight.
struct AcceptRange {
  std::string type;
  int weight = kFullWeight;
};

// None when the entry's weight is no q-value: the entry is left out.
std::optional<AcceptRange> accept_range(std::string_view entry) {
  AcceptRange range{media_type(entry)};
  // Walks the parameters after the type. Those other than q are passed over, and a later q
  // replaces an earlier one; a q without "=" drops the whole entry.
  for (std::size_t semicolon = entry.find(';'); semicolon != std::string_view::npos;) {
    entry.remove_prefix(semicolon + 1);
    semicolon = entry.find(';');
    const std::string_view parameter = entry.substr(0, semicolon);
    const std::size_t equals = parameter.find('=');
    const std::string_view name = trimmed(parameter.substr(0, equals));
    if (name != "q" && name != "Q") continue;
    const std::optional<int> weight = equals == std::string_view::npos
                                          ? std::nullopt
                                          : q_value(trimmed(parameter.substr(equals + 1)));
    if (!weight) return std::nullopt;
    range.weight = *weight;
  }
  return range;
}

// How closely a media range names a type: 3 by its name, 2 by its top
// level ("text/*"), 1 as "*/*", 0 not at all.
int closeness(std::string_view range, std::string_view type) {
  if (range == type) return 3;
  if (range == "*/*") return 1;
  const std::string_view top = type.substr(0, type.find('/') + 1);  // "text/"
  if (range.size() == top.size() + 1 && range.substr(0, top.size()) == top && range.back() == '*')
    return 2;
  return 0;
}

// The format an Accept header asks for. Each batch format takes the weight
// of the entry that names it most closely; the heaviest above 0 wins. Of
// two equally heavy, the one named first by its own type wins, else the
// input's. An empty header takes the input's; nothing when every format
// is left out or weighs 0.
std::optional<cli::Format> accepted(std::string_view accept, cli::Format input) {
  if (trimmed(accept).empty()) return input;
  struct Choice {
    cli::Format format;
    int closeness = 0;
    int weight = 0;
    std::size_t named_at = std::string_view::npos;  // the entry naming its type
  };
  // The input's format stands first, and the choice below replaces it only for something strictly
  // better, so it wins a tie in which neither type was named.
  Choice choices[] = {{input},
                      {input == cli::Format::jsonl ? cli::Format::csv : cli::Format::jsonl}};
  for (std::size_t position = 0; !accept.empty(); ++position) {
    const std::optional<AcceptRange> range = accept_range(next_item(accept));
    if (!range) continue;
    for (Choice& c : choices) {
      const int close = closeness(range->type, batch_content_type(c.format));
      if (close <= c.closeness) continue;
      c.closeness = close;
      c.weight = range->weight;
      if (close == 3) c.named_at = position;
    }
  }
  const Choice* best = nullptr;
  for (const Choice& c : choices) {
    if (c.weight == 0) continue;
    if (!best || c.weight > best->weight ||
        (c.weight == best->weight && c.named_at < best->named_at))
      best = &c;
  }
  if (!best) return std::nullopt;
  return best->format;
}

Plan post_plan(const Endpoint& e, const Head& head) {
  const BodyCoding coding = body_coding(head.content_encoding);
  const std::string type = media_type(head.content_type);
  // Of the routes that take a claim, only /v1/price takes a batch too.
  const std::optional<Action> single = e.path == "/v1/explain" ? std::optional(Action::explain)
                                       : e.path == "/v1/sweep" ? std::optional(Action::sweep)
                                                               : std::nullopt;
  // Stays false for explain and sweep whatever the type, so their bodies are refused when
  // compressed.
  const bool batch = !single && batch_format(type);
  // A single claim has to come uncompressed, on /v1/price too. This is checked before the type, so
  // a request wrong in both is told of its coding.
  if (!coding.readable || (coding.kind != cli::Compression::none && !batch)) {
    // body_coding() reports "gzip, br" as kind gzip and not readable, but "br" alone as kind none,
    // which is how the two cases are told apart.
    const bool second = coding.kind != cli::Compression::none && !coding.readable;
    Answer a = error_answer(415, "unsupported content encoding " + cli::quoted(coding.name) +
                                     (second  ? " after another: a batch may have one, gzip or zstd"
                                      : batch ? ": send the batch uncompressed, or as gzip or zstd"
                                              : ": send the body uncompressed"));
    a.accept_encoding = batch ? "gzip, zstd, identity" : "identity";
    return answer(std::move(a));
  }
  // Accept is not looked at for a single claim; only a batch can get the 406 below.
  if (type == kJson) {
    Plan p;
    p.action = single.value_or(Action::price);
    return p;
  }
  const std::optional<cli::Format> input = single ? std::nullopt : batch_format(type);
  if (!input)
    return answer(error_answer(
        415, single ? "unsupported content type: expected application/json"
                    : "unsupported content type: expected application/json, application/x-ndjson "
                      "or text/csv"));
  const std::optional<cli::Format> output = accepted(head.accept, *input);
  if (!output)
    return answer(error_answer(406,
                               "not acceptable: a batch is answered as application/x-ndjson "
                               "or text/csv"));
  Plan p;
  p.action = Action::batch;
  p.input = *input;
  p.output = *output;
  p.body = coding.kind;
  return p;
}

}  // namespace

std::string_view path_of(std::string_view target) {
  return target.substr(0, target.find_first_of("?#"));
}

std::string media_type(std::string_view value) {
  value = value.substr(0, value.find(';'));
  std::string out;
  // Blanks go wherever they stand, so "text / csv" becomes "text/csv"; only ASCII letters are
  // lowered.
  for (char c : value)
    if (c != ' ' && c != '\t') out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

BodyCoding body_coding(std::string_view value) {
  BodyCoding out;
  while (!value.empty() && out.readable) {
    const std::string_view coding = next_item(value);
    const std::string name = media_type(coding);
    // Empty items and identity change nothing, so "identity, gzip" reads as gzip alone.
    if (coding.empty() || name == "identity") continue;
    out.name = coding;
    if (out.kind != cli::Compression::none) {  // a second coding
      out.readable = false;
      break;
    }
    out.kind = name == "gzip"   ? cli::Compression::gzip
               : name == "zstd" ? cli::Compression::zstd
                                : cli::Compression::none;
    out.readable = out.kind != cli::Compression::none;
  }
  return out;
}

std::optional<Answer> transfer_refusal(std::string_view codings, bool present) {
  // Absent and empty differ: a field that is present but names no coding falls through to the 400.
  if (!present) return std::nullopt;
  std::string_view last, other;
  while (!codings.empty()) {
    const std::string_view coding = next_item(codings);
    if (coding.empty()) continue;
    last = coding;
    const std::string name = media_type(coding);
    if (other.empty() && name != "chunked" && name != "identity") other = coding;
  }
  // The end is checked before the other codings: "chunked, gzip" gets 400, while "gzip, chunked"
  // ends as it must and gets 501.
  if (media_type(last) != "chunked")
    return error_answer(400,
                        "malformed request: the body's length is unknown (Transfer-Encoding must "
                        "end with chunked)");
  if (!other.empty())
    return error_answer(501, "unsupported transfer coding " + cli::quoted(other) +
                                 ": send the body chunked, or with a Content-Length");
  return std::nullopt;
}

cli::Compression answer_coding(std::string_view accept_encoding) {
  struct Choice {
    cli::Compression kind;
    std::string_view name;
    // Weight 0 is a refusal and has to differ from not being named, since only an unnamed coding
    // takes the weight of "*".
    int weight = -1;  // -1: not named
    std::size_t named_at = std::string_view::npos;
  };
  Choice choices[] = {{cli::Compression::gzip, "gzip"}, {cli::Compression::zstd, "zstd"}};
  int any = -1, identity = -1;  // the weights of "*" and "identity", -1 when not named
  for (std::size_t position = 0; !accept_encoding.empty(); ++position) {
    const std::optional<AcceptRange> range = accept_range(next_item(accept_encoding));
    if (!range) continue;
    if (range->type == "*" && any < 0) any = range->weight;
    if (range->type == "identity" && identity < 0) identity = range->weight;
    for (Choice& c : choices) {
      const bool named = range->type == c.name || (c.name == "gzip" && range->type == "x-gzip");
      if (!named || c.weight >= 0) continue;
      c.weight = range->weight;
      c.named_at = position;
    }
  }
  const Choice* best = nullptr;
  int best_weight = 0;
  for (const Choice& c : choices) {
    const int weight = c.weight >= 0 ? c.weight : std::max(any, 0);
    // best_weight starts at 0, so a coding of weight 0 is not chosen. "gzip;q=0.5, *" gives gzip
    // 500 and zstd 1000, so zstd wins; "*" alone leaves both unnamed and equal, and gzip stays as
    // the first listed.
    if (weight > best_weight || (best && weight == best_weight && c.named_at < best->named_at)) {
      best = &c;
      best_weight = weight;
    }
  }
  // identity has to be strictly heavier to win: "gzip, identity" is answered in gzip.
  if (!best || identity > best_weight) return cli::Compression::none;
  return best->kind;
}

std::string_view batch_content_type(cli::Format format) {
  return format == cli::Format::jsonl ? kNdjson : kCsv;
}

Plan plan_request(const Head& head) {
  const std::string_view path = path_of(head.target);
  for (const Endpoint& e : kEndpoints) {
    if (e.path != path) continue;
    // A known path ends the search here, so a wrong method gives 405 and not 404, and an asset
    // cannot take the place of an API path.
    if (e.post) return head.method == "POST" ? post_plan(e, head) : wrong_method("POST");
    if (!is_get(head.method)) return wrong_method("GET, HEAD");
    Answer a;
    a.body = e.document();
    return answer(std::move(a));
  }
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
