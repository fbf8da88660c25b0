// The tool's self-description as JSON documents, for `kvpay serve` and for
// commands that print them, generated from the library's layout
// description and return-code table: the columns a claim row supplies and
// a priced row reports, the return codes, the versions.
#pragma once

#include <string>

#include "kvpay/kvpay.h"

namespace kvpay::cli {

// {"id_column": "id", "input": [FIELD...], "output": [FIELD...]} where
// FIELD is {"column", "record", "name", "kind", "offset", "width", "scale",
// "entries", "meaning"}; input in the order of a claim row's columns, output
// ReturnCode first, then the columns of a priced row. A claim column with a
// list of codes (code_choices.h) adds "open" and "choices": [{"code",
// "meaning"}...].
std::string columns_json();

// {"codes": [{"code", "name", "outcome", "calculated"}...]}
std::string codes_json();

// {"version": library version, "calc_version": calculation version}
std::string version_json();

// The kind of a field as the documents name it: "text", "digits",
// "signed_digits" or "date".
const char* kind_name(const kvpay_field& f);

}  // namespace kvpay::cli
