// The description of the tool's data that front ends show or serve: the
// columns of a claim row and of a priced row, and the return codes, from the
// library's layout description and return-code table; and the same as JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kvpay/kvpay.h"

namespace kvpay::cli {

// The kind of a field by name: "text", "digits", "signed_digits", "date".
std::string_view kind_name(const kvpay_field& f);

// A column of the tool's rows that is no field of a record.
struct ToolColumn {
  std::string_view column;
  std::string_view meaning;
};
// id, outcome, error: id in claim rows and priced rows, the others in priced
// rows, after return_code.
const std::vector<ToolColumn>& tool_columns();

// {"id_column": "id",
//  "input": [FIELD...],   the fields of a claim row, in column order
//  "output": [FIELD...],  ReturnCode, then the fields of a priced row
//  "tool_columns": [{"column", "meaning"}...]}
// where FIELD is {"column", "record", "name", "kind", "offset", "width",
// "scale", "entries", "meaning"}.
std::string columns_json();

// {"codes": [{"code", "name", "outcome", "calculated"}...]}
std::string codes_json();

}  // namespace kvpay::cli
