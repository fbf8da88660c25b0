// Claim rows in CSV: a header row names the columns, in any order; columns
// may be missing (their fields stay blank) but not unknown or repeated.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input_row.h"

namespace kvpay::cli {

class CsvColumns {
 public:
  // Reads the header row. Returns "" or a message naming every unknown,
  // unnamed or repeated column.
  std::string read_header(std::string_view header_row);

  // Fills row from one data row. fields is scratch storage kept by the
  // caller between rows. Returns "" or the problem.
  std::string to_row(std::string_view row_text, std::vector<std::string>& fields,
                     InputRow& row) const;

 private:
  static constexpr int kId = -1;
  static constexpr int kUnknown = -2;
  std::vector<int> slots_;  // per position: index into layout().inputs, or kId
};

}  // namespace kvpay::cli
