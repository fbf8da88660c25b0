// The lists that describe the tool's data, as text for people: every column
// a claim row supplies and a priced row reports, with its field, width,
// scale, kind and meaning, and every return code with its text. Both come
// from the library's layout description and return-code table.
#pragma once

#include <string>

namespace kvpay::cli {

std::string columns_text();
std::string codes_text();

}  // namespace kvpay::cli
