#include "serve/sweep_answer.h"

#include <simdjson.h>

#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"
#include "explain/sweep_prices.h"
#include "explain/sweep_values.h"
#include "serve/claim_answer.h"

namespace kvpay::serve {
namespace {

using simdjson::ondemand::json_type;

// The keys of a sweep's body as read: the claim's JSON text (in the
// parser's copy of the body), and the texts of the other values.
struct SweepBody {
  std::optional<std::string_view> claim;
  std::optional<std::string> column, from, to, step;
  std::optional<std::vector<std::string>> values;
};

std::string_view trim_right(std::string_view s) {
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A number as written, or a string's text; false for anything else.
bool number_text(simdjson::ondemand::value value, std::string& text) {
  json_type type;
  if (value.type().get(type)) return false;
  if (type == json_type::number) {
    text = trim_right(value.raw_json_token());
    return true;
  }
  std::string_view s;
  if (type != json_type::string || value.get_string().get(s)) return false;
  text = s;
  return true;
}

// Reads the value of one key into its place in b; returns "" or the
// problem.
std::string read_key(std::string_view key, simdjson::ondemand::value value, SweepBody& b) {
  json_type type;
  if (value.type().get(type)) return "not a JSON value";
  if (key == "claim") {
    simdjson::ondemand::object claim;
    std::string_view raw;
    if (type != json_type::object || value.get_object().get(claim) || claim.raw_json().get(raw))
      return "expected a JSON object";
    b.claim = raw;
    return {};
  }
  if (key == "column") {
    std::string_view s;
    if (type != json_type::string || value.get_string().get(s)) return "expected a string";
    b.column.emplace(s);
    return {};
  }
  if (key == "from" || key == "to" || key == "step") {
    std::optional<std::string>& slot = key == "from" ? b.from : key == "to" ? b.to : b.step;
    if (!number_text(value, slot.emplace())) return "expected a number or a string";
    return {};
  }
  if (key == "values") {
    simdjson::ondemand::array array;
    if (type != json_type::array || value.get_array().get(array)) return "expected a list";
    std::vector<std::string>& values = b.values.emplace();
    for (auto element : array) {
      simdjson::ondemand::value item;
      if (std::move(element).get(item) || !number_text(item, values.emplace_back()))
        return "expected a list of numbers or strings";
    }
    return {};
  }
  return "unknown key: a sweep takes claim, column, from, to, step or values";
}

// Reads body, known to be a JSON object, into b; none or the 422.
std::optional<Answer> read_body(const simdjson::padded_string& body, SweepBody& b) {
  thread_local simdjson::ondemand::parser parser;
  simdjson::ondemand::document doc;
  simdjson::ondemand::object object;
  if (parser.iterate(body).get(doc) || doc.get_object().get(object))
    return error_answer(400, "expected a JSON object");
  std::vector<std::string> seen;
  for (auto field : object) {
    std::string_view key;
    simdjson::ondemand::value value;
    if (field.unescaped_key().get(key) || field.value().get(value))
      return error_answer(400, "invalid JSON");
    std::string name(key);
    for (const std::string& s : seen)
      if (s == name) return error_answer(422, "key given twice", name);
    seen.push_back(name);
    if (std::string problem = read_key(name, value, b); !problem.empty())
      return error_answer(422, name + ": " + problem, name);
  }
  if (!b.claim) return error_answer(422, "claim: missing", "claim");
  if (!b.column) return error_answer(422, "column: missing", "column");
  if (b.values && (b.from || b.to || b.step))
    return error_answer(422, "values: give values, or from and to, not both", "values");
  if (!b.values && !b.from) return error_answer(422, "from: missing (or give values)", "from");
  if (!b.values && !b.to) return error_answer(422, "to: missing", "to");
  return std::nullopt;
}

// The key a problem of the sweep's values is about.
std::string_view key_of(std::string_view problem, bool listed) {
  if (problem.starts_with("FROM ")) return "from";
  if (problem.starts_with("TO ")) return "to";
  if (problem.starts_with("STEP ")) return "step";
  return listed ? "values" : "";
}

}  // namespace

Answer sweep_answer(std::string_view text) {
  if (std::optional<Answer> refusal = json_object_refusal(text)) return *refusal;
  const simdjson::padded_string body(without_bom(text));
  SweepBody b;
  if (std::optional<Answer> refusal = read_body(body, b)) return *refusal;
  cli::SweepValues sweep;
  if (std::string problem = cli::sweep_column(*b.column, sweep); !problem.empty())
    return error_answer(422, "column: " + problem, "column");
  std::string problem = b.values ? cli::sweep_list(*b.values, sweep)
                                 : cli::sweep_range(*b.from, *b.to, b.step.value_or("1"), sweep);
  if (!problem.empty()) return error_answer(422, problem, key_of(problem, b.values.has_value()));
  // The claim is read with the swept column at its first value, so that a
  // claim whose value of that column cannot be read is swept all the same.
  cli::ClaimRow row;
  Answer a;
  if (!read_claim(*b.claim, row, a, {{sweep.column, sweep.values.front()}})) return a;
  const std::vector<cli::CallRecords> calls = cli::price_sweep(row.records, sweep);
  a.body = cli::sweep_json(sweep, calls, row.has_id ? &row.id : nullptr);
  for (const cli::CallRecords& call : calls) a.claim_codes.emplace_back(call.return_code());
  return a;
}

}  // namespace kvpay::serve
