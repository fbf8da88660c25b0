// Output formatting: one output row per claim row, in csv, jsonl or records.
//
// csv and jsonl rows carry id, return_code, outcome, then every field the
// call reports (ResultRecord and PaymentRecord, by the column names of the
// layout description), digit fields as decimals at their field's scale. A
// rejected claim carries only what the routine wrote for it: its code, the
// outcome and calc_version. A row that could not be read carries its id and
// an error, and no figures. records rows are the 62 bytes of ResultRecord
// and the 189 of PaymentRecord as the call left them; a row that could not
// be read gives the same 251 bytes as blanks (no ReturnCode).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "formats.h"
#include "pricing.h"

namespace kvpay::cli {

struct OutputRow {
  const std::string* id = nullptr;    // null when the row gave none
  const CallRecords* call = nullptr;  // null for a row error
  std::string_view error;
};

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // What comes before the first row (the CSV header).
  virtual void begin(std::string& out) const = 0;
  virtual void row(std::string& out, const OutputRow& row) const = 0;
};

std::unique_ptr<RowWriter> make_writer(Format format);

// The outcome text of a return code (kvpay_return_code_find).
std::string_view outcome_of(std::string_view code);

// What outcome_of and CallRecords::calculated() give for a code, looked up
// in tables built once; null for a code that is not two digits.
struct CodeFacts {
  std::string_view outcome;
  bool calculated = false;
};
const CodeFacts* code_facts(std::string_view code);

// Appends s as a JSON string.
void append_json_string(std::string& out, std::string_view s);

}  // namespace kvpay::cli
