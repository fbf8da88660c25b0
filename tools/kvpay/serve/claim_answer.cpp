#include "claim_answer.h"

#include <simdjson.h>

#include <string>

#include "claim_reader.h"
#include "explain_render.h"
#include "layout_view.h"
#include "output.h"
#include "trace_collector.h"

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

// Reads the claim of body into row, or gives the error answer.
bool read_claim(std::string_view body, cli::ClaimRow& row, Answer& refused) {
  // The whole body is checked as JSON first, so that a document broken
  // after a value the row reader would already refuse is still a 400.
  thread_local simdjson::dom::parser validator;
  simdjson::dom::element doc;
  if (auto e = validator.parse(body.data(), body.size(), true).get(doc)) {
    refused = error_answer(400, std::string("invalid JSON (") + simdjson::error_message(e) + ")");
    return false;
  }
  if (!doc.is_object()) {
    refused = error_answer(400, "expected a JSON object");
    return false;
  }
  thread_local cli::ClaimReader reader;
  cli::RawRow raw;
  raw.line = 1;
  raw.length = body.size();
  if (reader.read(request_file(), body, raw, row)) return true;
  refused = error_answer(422, row.error, field_of(row.error));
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
