// From the named values of a claim row to the three records a host passes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input_row.h"
#include "pricing.h"

namespace kvpay::cli {

// Fills records from row. An empty or absent value leaves its field blank,
// so that the routine's own edits judge it. Returns "" on success, else the
// first problem as "column: reason"; a value is never rounded or cut to fit.
std::string to_records(const InputRow& row, ClaimRecords& records);

// Places one value into the field f at dest (f.width bytes) by the same
// rules; an empty or absent value leaves the bytes as they are. Returns "" or
// the reason.
std::string put_value(const kvpay_field& f, const InputValue& v, char* dest);

// put_value for a text value (a CSV field), with the rule for the field
// chosen once: readers that place many rows keep one per field.
class FieldPlacer {
 public:
  explicit FieldPlacer(const kvpay_field& f);
  const kvpay_field& field() const { return *field_; }
  // Places text into the field in records; returns "" or the reason.
  std::string put(std::string_view text, ClaimRecords& records) const {
    return put(text, records.record(field_->record_id) + field_->offset);
  }
  std::string put(std::string_view text, char* dest) const;

 private:
  enum class Rule : std::uint8_t { codes, digits, date, text };
  const kvpay_field* field_;
  Rule rule_;
};

// A placer for each field of layout().inputs, in that order.
const std::vector<FieldPlacer>& input_placers();

}  // namespace kvpay::cli
