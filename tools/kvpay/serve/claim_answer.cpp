#include "serve/claim_answer.h"

#include <simdjson.h>

#include <string>

#include "common/layout_view.h"
#include "explain/explain_render.h"
#include "explain/trace_collector.h"
#include "input/claim_reader.h"
#include "output/output.h"

namespace kvpay::serve {
namespace {

// The name that stands for a request's body where the tool names its input.
constexpr std::string_view kRequestName = "<request>";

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
bool unreadable(std::string_view body, std::string& why) {
  thread_local simdjson::dom::parser validator;
  simdjson::dom::element doc;
  const simdjson::error_code e = validator.parse(body.data(), body.size(), true).get(doc);
  if (e == simdjson::SUCCESS) {
    if (doc.is_object()) return false;
    why = "expected a JSON object";
    return true;
  }
  if (e == simdjson::NUMBER_ERROR || e == simdjson::NUMBER_OUT_OF_RANGE) return false;
  why = std::string("invalid JSON (") + simdjson::error_message(e) + ")";
  return true;
}

// Reads the claim of body into row, or gives the error answer.
bool read_claim(std::string_view body, cli::ClaimRow& row, Answer& refused) {
  thread_local cli::ClaimReader reader;
  cli::RawRow raw;
  raw.line = 1;
  raw.length = body.size();
  if (reader.read(request_file(), body, raw, row)) return true;
  std::string why;
  refused = unreadable(body, why) ? error_answer(400, why)
                                  : error_answer(422, row.error, field_of(row.error));
  return false;
}

}  // namespace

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
  return a;
}

}  // namespace kvpay::serve
