// One claim in a JSON body, read by the same rules as a JSON Lines row of
// the tool, priced or explained. Unreadable JSON (invalid UTF-8 included)
// or a body that is not an object is a 400; a key or value the tool would
// refuse for the row is a 422 with the tool's message and, when one column
// is at fault, its name.
#pragma once

#include <string_view>

#include "serve/answer.h"

namespace kvpay::serve {

// The row `kvpay price --output-format jsonl` writes for the claim.
Answer price_answer(std::string_view body);

// What `kvpay explain --json` writes for the claim, with the input named
// "<request>".
Answer explain_answer(std::string_view body);

// The column a row-error message names first ("column: reason"), or "".
std::string_view field_of(std::string_view problem);

}  // namespace kvpay::serve
