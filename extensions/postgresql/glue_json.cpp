// kvpay_pg_price_json and kvpay_pg_explain: a JSON object read as one row of
// JSON Lines, priced, and written as `kvpay price` and `kvpay explain --json`
// write it.
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "common/pricing.h"
#include "explain/explain_render.h"
#include "explain/trace_collector.h"
#include "glue.h"
#include "glue_place.h"
#include "input/claim_reader.h"
#include "output/output.h"

namespace {

using kvpay::cli::ClaimRow;

// Reads the object as the tool reads a line of a JSON Lines input.
bool read_row(std::string_view json, ClaimRow &row) {
  kvpay::cli::InputFile file;
  file.format = kvpay::cli::Format::jsonl;
  kvpay::cli::RawRow raw;
  raw.line = 1;
  kvpay::cli::ClaimReader reader;
  return reader.read(file, json, raw, row);
}

// The row price writes, without its line feed.
std::string priced_row(const ClaimRow &row, const kvpay::cli::CallRecords *call) {
  kvpay::cli::OutputRow out;
  out.id = row.has_id ? &row.id : nullptr;
  out.call = call;
  out.error = row.error;
  std::string text;
  kvpay::cli::make_writer(kvpay::cli::Format::jsonl)->row(text, out);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string price_text(std::string_view json) {
  ClaimRow row;
  if (!read_row(json, row)) return priced_row(row, nullptr);
  const kvpay::cli::CallRecords call = kvpay::cli::price_claim(row.records);
  return priced_row(row, &call);
}

// The explanation of a claim read into row.
std::string explained(const ClaimRow &row) {
  kvpay::cli::TraceCollector trace;
  const kvpay::cli::CallRecords call = kvpay::cli::price_claim(row.records, &trace);
  kvpay::cli::Explained e;  // no input file: the document carries no place
  e.id = row.has_id ? &row.id : nullptr;
  e.steps = &trace.steps();
  e.call = &call;
  return kvpay::cli::explain_json(e);
}

std::string explain_text(std::string_view json) {
  ClaimRow row;
  if (!read_row(json, row)) return priced_row(row, nullptr);
  return explained(row);
}

template <class Make>
int deliver(Make make, char *out, size_t room, size_t *needed) {
  try {
    const std::string text = make();
    *needed = text.size();
    if (text.size() <= room) std::memcpy(out, text.data(), text.size());
    return 0;
  } catch (...) {
    *needed = 0;
    return -1;
  }
}

}  // namespace

extern "C" int kvpay_pg_price_json(const char *json, size_t len, char *out, size_t room,
                                   size_t *needed) {
  return deliver([&] { return price_text(std::string_view(json, len)); }, out, room, needed);
}

extern "C" int kvpay_pg_explain(const char *json, size_t len, char *out, size_t room,
                                size_t *needed) {
  return deliver([&] { return explain_text(std::string_view(json, len)); }, out, room, needed);
}

extern "C" int kvpay_pg_explain_values(const kvpay_pg_value *values, const kvpay_pg_text *id,
                                       char *out, size_t room, size_t *needed) {
  return deliver(
      [&] {
        ClaimRow row;
        row.has_id = id != nullptr;
        if (id != nullptr) row.id.assign(id->data, id->len);
        row.error = kvpay_pg::place_claim(values, row.records);
        return row.error.empty() ? explained(row) : priced_row(row, nullptr);
      },
      out, room, needed);
}
