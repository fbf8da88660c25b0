// The columns of the tool's rows that are no field of a record, with what
// each holds, for the lists that show every column.
#pragma once

#include <string_view>
#include <vector>

namespace kvpay::cli {

struct ToolColumn {
  std::string_view column;
  std::string_view meaning;
};

// id, outcome, error: id in claim rows and priced rows, the others in priced
// rows, after return_code.
const std::vector<ToolColumn>& tool_columns();

}  // namespace kvpay::cli
