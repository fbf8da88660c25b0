#include "price/scenario_writer.h"

#include "common/csv.h"
#include "common/json.h"

namespace kvpay::cli {
namespace {

// The scenario column as it follows id in a CSV header and in a JSON object.
constexpr char kCsvHeader[] = ",scenario";
constexpr char kJsonKey[] = ",\"scenario\":";

// The end of the CSV field or JSON string that starts at from: a quoted
// field or string up to its closing quote, else up to the first byte of
// stops.
std::size_t end_of_value(const std::string& out, std::size_t from, std::string_view stops,
                         bool json) {
  if (out[from] != '"') return out.find_first_of(stops, from);
  for (std::size_t i = from + 1; i < out.size(); ++i) {
    if (json && out[i] == '\\')
      ++i;
    else if (out[i] == '"' && (json || i + 1 == out.size() || out[i + 1] != '"'))
      return i + 1;
    else if (out[i] == '"')
      ++i;  // a quote doubled inside a CSV field
  }
  return out.size();
}

}  // namespace

void ScenarioWriter::begin(std::string& out) const {
  const std::size_t start = out.size();
  rows_->begin(out);
  if (format_ != Format::csv) return;
  const std::size_t end = id_end(out, start);
  out.insert(end, kCsvHeader);
}

std::size_t ScenarioWriter::id_end(const std::string& out, std::size_t start) const {
  if (format_ == Format::csv) return end_of_value(out, start, ",\n", false);
  const std::size_t value = start + std::string_view("{\"id\":").size();
  return end_of_value(out, value, ",}", true);
}

void ScenarioWriter::row(std::string& out, const OutputRow& row) const {
  const std::string_view name = (*row.kept)[0].text;
  if (format_ == Format::csv) {
    // The id and the scenario, then the row as written without an id,
    // whose first field is then empty: a comma and the rest.
    if (row.id != nullptr) append_csv_field(out, *row.id);
    out += ',';
    append_csv_field(out, name);
    OutputRow rest = row;
    rest.id = nullptr;
    rows_->row(out, rest);
    return;
  }
  const std::size_t start = out.size();
  rows_->row(out, row);
  const std::size_t end = out.size(), at = id_end(out, start);
  // The column written at the end, then copied to its place after the id
  // (the string's insert takes bytes of its own), and cut off the end.
  out += kJsonKey;
  append_json_string(out, name);
  const std::size_t column = out.size() - end;
  out.insert(at, out.data() + end, column);
  out.resize(end + column);
}

}  // namespace kvpay::cli
