// The small part of JSON the tool writes by hand: strings. (compare, explain
// and JSON Lines output write their documents with it.)
#pragma once

#include <string>
#include <string_view>

namespace kvpay::cli {

// Appends s as a JSON string: quotes, backslashes and control bytes escaped,
// every other byte as it is.
void append_json_string(std::string& out, std::string_view s);

}  // namespace kvpay::cli
