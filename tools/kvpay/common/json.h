// The small part of JSON the tool writes by hand: strings. (compare, explain
// and JSON Lines output write their documents with it.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvpay::cli {

// Appends s as a JSON string: quotes, backslashes and control bytes escaped,
// every other byte as it is.
void append_json_string(std::string& out, std::string_view s);

// The most bytes the JSON string of n bytes takes: each byte may become
// \u00XX, and the quotes.
inline constexpr std::size_t json_string_room(std::size_t n) { return 6 * n + 2; }

// The same written at dest, which has room for json_string_room(s.size())
// bytes. Returns the end of what was written.
char* write_json_string(char* dest, std::string_view s);

}  // namespace kvpay::cli
