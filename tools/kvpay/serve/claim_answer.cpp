#include "serve/claim_answer.h"

#include <simdjson.h>

#include <optional>
#include <string>

#include "common/layout_view.h"
#include "explain/explain_render.h"
#include "explain/trace_collector.h"
#include "input/claim_reader.h"
#include "output/output.h"
#include "serve/sweep_answer.h"

namespace kvpay::serve {
namespace {

// The name that stands for a request's body where the tool names its input.
constexpr std::string_view kRequestName = "<request>";
// How the row reader's message for keys that name no column begins.
constexpr std::string_view kUnknownKey = "unknown key: ";

const cli::InputFile& request_file() {
  static const cli::InputFile file = [] {
    cli::InputFile f;
    f.name = kRequestName;
    f.format = cli::Format::jsonl;
    return f;
  }();
  return file;
}

// Whether a body the row reader refused is unreadable as JSON: the
// problem then is the JSON parser's, else the row's. A number too large
// for a binary double is still JSON, whose value the row rules judge.
// object is set when the body is a JSON object.
bool unreadable(std::string_view body, std::string& why,
                std::optional<simdjson::dom::object>& object) {
  thread_local simdjson::dom::parser validator;
  simdjson::dom::element doc;
  const simdjson::error_code e = validator.parse(body.data(), body.size(), true).get(doc);
  if (e == simdjson::SUCCESS) {
    if (doc.is_object()) {
      object = doc.get_object().value_unsafe();
      return false;
    }
    why = "expected a JSON object";
    return true;
  }
  if (e == simdjson::NUMBER_ERROR || e == simdjson::NUMBER_OUT_OF_RANGE) return false;
  why = std::string("invalid JSON (") + simdjson::error_message(e) + ")";
  return true;
}

// The one key of object that names no column; "" when there are more, or
// none.
std::string_view sole_unknown_key(const simdjson::dom::object& object) {
  std::string_view found;
  int unknown = 0;
  for (const auto field : object) {
    if (field.key == cli::kIdColumn || cli::claim_columns().index(field.key) >= 0) continue;
    found = field.key;
    ++unknown;
  }
  return unknown == 1 ? found : std::string_view{};
}

}  // namespace

std::string_view without_bom(std::string_view body) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (body.substr(0, kBom.size()) == kBom) body.remove_prefix(kBom.size());
  return body;
}

bool read_claim(std::string_view body, cli::ClaimRow& row, Answer& refused,
                const std::vector<cli::ClaimChange>& changes) {
  body = without_bom(body);
  thread_local cli::ClaimReader reader;
  cli::RawRow raw;
  raw.line = 1;
  raw.length = body.size();
  const bool read = changes.empty()
                        ? reader.read(request_file(), body, raw, row)
                        : cli::read_changed_row(request_file(), body, raw, changes, row);
  if (read) return true;
  std::string why;
  std::optional<simdjson::dom::object> object;
  if (unreadable(body, why, object)) {
    refused = error_answer(400, why);
    return false;
  }
  std::string_view field = field_of(row.error);
  if (field.empty() && object && row.error.starts_with(kUnknownKey))
    field = sole_unknown_key(*object);
  refused = error_answer(422, row.error, field, row.has_id ? &row.id : nullptr);
  return false;
}

std::optional<Answer> json_object_refusal(std::string_view body) {
  std::string why;
  std::optional<simdjson::dom::object> object;
  if (!unreadable(without_bom(body), why, object)) return std::nullopt;
  return error_answer(400, why);
}

std::string_view field_of(std::string_view problem) {
  const std::size_t colon = problem.find(": ");
  if (colon == std::string_view::npos) return {};
  const std::string_view column = problem.substr(0, colon);
  if (column == cli::kIdColumn || cli::claim_columns().index(column) >= 0) return column;
  return {};
}

Answer price_answer(std::string_view body) {
  thread_local cli::ClaimRow row;
  Answer a;
  if (!read_claim(body, row, a)) return a;
  static const std::unique_ptr<cli::RowWriter> writer = cli::make_writer(cli::Format::jsonl);
  const cli::CallRecords call = cli::price_claim(row.records);
  cli::OutputRow out;
  out.id = row.has_id ? &row.id : nullptr;
  out.call = &call;
  writer->row(a.body, out);
  a.claim_codes.emplace_back(call.return_code());
  return a;
}

Answer explain_answer(std::string_view body) {
  thread_local cli::ClaimRow row;
  Answer a;
  if (!read_claim(body, row, a)) return a;
  cli::TraceCollector trace;
  const cli::CallRecords call = cli::price_claim(row.records, &trace);
  cli::Explained e;
  e.input = kRequestName;
  e.line = row.line;
  e.row = 1;
  e.id = row.has_id ? &row.id : nullptr;
  e.steps = &trace.steps();
  e.call = &call;
  a.body = cli::explain_json(e);
  a.claim_codes.emplace_back(call.return_code());
  return a;
}

}  // namespace kvpay::serve

namespace kvpay::serve {

Answer body_answer(Action action, std::string_view body) {
  switch (action) {
    case Action::explain:
      return explain_answer(body);
    case Action::sweep:
      return sweep_answer(body);
    default:
      return price_answer(body);
  }
}

}  // namespace kvpay::serve
