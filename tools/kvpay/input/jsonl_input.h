// Claim rows in JSON Lines: one object per line whose keys are the claim
// columns. Numbers may be JSON numbers or strings; codes a JSON array of
// strings or one string with ';' between codes; null is the same as absent.
// Rows of other columns are read the same way, given their ColumnSet.
#pragma once

#include <simdjson.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/layout_view.h"
#include "input/input_row.h"

namespace kvpay::cli {

// Holds a JSON parser, so one reader serves one thread.
class JsonlReader {
 public:
  explicit JsonlReader(const ColumnSet& columns = claim_columns()) : columns_(&columns) {}

  // Fills row from one line. Returns "" or the problem. Text after a whole
  // object is refused as such, and the object's id is kept.
  std::string to_row(std::string_view line, InputRow& row);

 private:
  std::string parse(std::string_view line, InputRow& row);

  const ColumnSet* columns_;
  simdjson::ondemand::parser parser_;
  std::string padded_;      // the line followed by the parser's padding
  std::vector<bool> seen_;  // per column, and last the id: the keys of this row
};

}  // namespace kvpay::cli
