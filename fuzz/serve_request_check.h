// Checks the service's own request handling on one fuzz input, from the
// request's head and body to the answer, without a network: the first byte
// chooses what the rest is.
//   bit 0 clear: a claim's body for POST /v1/price, set: for /v1/explain
//   bit 1 set:   the rest is a head instead: method, target, content type,
//                accept and content encoding, one a line, routed as the
//                server routes it
//   the byte 4:  the rest is a sweep's body for POST /v1/sweep
// What is checked: every answer has a status the service documents and a
// JSON body ({"error": ...} for an error); the same body gets the same
// answer twice; and a priced claim is answered exactly as the batch path
// writes the same bytes as a JSON Lines row (the row itself, or its error).
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "explain/sweep_values.h"
#include "input/claim_reader.h"
#include "output/output.h"
#include "pipeline/batch_pricer.h"
#include "serve/claim_answer.h"
#include "serve/routes.h"
#include "serve/sweep_answer.h"

namespace kvpay::fuzz {

inline std::string check_answer_shape(const serve::Answer& a) {
  static const unsigned kStatuses[] = {200, 400, 404, 405, 406, 413, 415, 422};
  bool known = false;
  for (unsigned s : kStatuses) known = known || s == a.status;
  if (!known) return "status " + std::to_string(a.status);
  if (a.page) return {};
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  if (parser.parse(a.body).get(doc)) return "answer is not JSON: " + a.body.substr(0, 200);
  if (a.status != 200) {
    std::string_view error;
    if (doc["error"].get(error) || error.empty()) return "error answer without an error: " + a.body;
  }
  return {};
}

// The row the batch path writes for text as the only row of a JSON Lines
// body.
inline std::string batch_row(std::string_view text) {
  static const std::unique_ptr<cli::RowWriter> writer = cli::make_writer(cli::Format::jsonl);
  auto file = std::make_shared<cli::InputFile>();
  file->name = "<request>";
  file->format = cli::Format::jsonl;
  cli::PriceJob job;
  job.file = file;
  job.batch.assign_text(text);
  cli::RawRow raw;
  raw.length = text.size();
  raw.line = 1;
  job.batch.rows.push_back(raw);
  cli::BatchPricer pricer(*writer);
  cli::PriceResult result;
  pricer.run(job, result);
  return result.output;
}

inline std::string check_claim(bool explain, std::string_view body) {
  const serve::Answer a = explain ? serve::explain_answer(body) : serve::price_answer(body);
  if (std::string p = check_answer_shape(a); !p.empty()) return p;
  const serve::Answer again = explain ? serve::explain_answer(body) : serve::price_answer(body);
  if (again.status != a.status || again.body != a.body) return "a second answer differs";
  if (explain || body.find_first_of("\r\n") != std::string_view::npos || body.empty()) return {};
  // A row of a batch is a line; this body is one, and must fare the same.
  // A byte order mark before it is skipped by both (a batch's, as the
  // start of its file).
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  const std::string row = batch_row(body.starts_with(kBom) ? body.substr(kBom.size()) : body);
  if (a.status == 200)
    return row == a.body ? std::string{} : "batch row differs: " + row + " / " + a.body;
  simdjson::dom::parser parser;
  std::string_view row_error, answer_error;
  if (parser.parse(row).at_key("error").get(row_error))
    return "the batch priced what the claim refused: " + row;
  const std::string row_error_text(row_error);
  if (parser.parse(a.body).at_key("error").get(answer_error)) return "no error";
  if (a.status == 422 && row_error_text != answer_error)
    return "422 message differs from the batch row's: " + row_error_text;
  return {};
}

inline std::string check_head(std::string_view text) {
  std::string_view parts[5];
  for (auto& part : parts) {
    const std::size_t nl = text.find('\n');
    part = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
  const serve::Plan plan = serve::plan_request({parts[0], parts[1], parts[2], parts[3], parts[4]});
  if (plan.action == serve::Action::answer) return check_answer_shape(plan.answer);
  if (parts[0] != "POST") return "a body is read for " + std::string(parts[0]);
  return {};
}

// A sweep's answer has the shape of every answer, the same twice, and
// when priced, from 1 to kMaxSweepPoints points.
inline std::string check_sweep(std::string_view body) {
  const serve::Answer a = serve::sweep_answer(body);
  if (std::string p = check_answer_shape(a); !p.empty()) return p;
  const serve::Answer again = serve::sweep_answer(body);
  if (again.status != a.status || again.body != a.body) return "a second sweep answer differs";
  if (a.status != 200) return {};
  simdjson::dom::parser parser;
  simdjson::dom::object points;
  if (parser.parse(a.body).at_key("points").get(points)) return "a sweep without points";
  if (points.size() == 0 || points.size() > cli::kMaxSweepPoints)
    return std::to_string(points.size()) + " points";
  return {};
}

inline std::string check_serve_request(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 4) return check_sweep(rest);
  if (data[0] & 2) return check_head(rest);
  return check_claim((data[0] & 1) != 0, rest);
}

}  // namespace kvpay::fuzz
