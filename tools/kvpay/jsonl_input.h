// Claim rows in JSON Lines: one object per line whose keys are the claim
// columns. Numbers may be JSON numbers or strings; codes a JSON array of
// strings or one string with ';' between codes; null is the same as absent.
#pragma once

#include <simdjson.h>

#include <string>
#include <string_view>

#include "input_row.h"

namespace kvpay::cli {

// Holds a JSON parser, so one reader serves one thread.
class JsonlReader {
 public:
  // Fills row from one line. Returns "" or the problem.
  std::string to_row(std::string_view line, InputRow& row);

 private:
  simdjson::ondemand::parser parser_;
  std::string padded_;  // the line followed by the parser's padding
};

}  // namespace kvpay::cli
