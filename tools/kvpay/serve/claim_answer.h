// One claim in a JSON body, read by the same rules as a JSON Lines row of
// the tool, priced or explained. Unreadable JSON (invalid UTF-8 included)
// or a body that is not an object is a 400; a key or value the tool would
// refuse for the row is a 422 with the tool's message and, when one column
// is at fault, its name.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "input/claim_changes.h"
#include "input/claim_reader.h"
#include "serve/answer.h"
#include "serve/routes.h"

namespace kvpay::serve {

// The row `kvpay price --output-format jsonl` writes for the claim.
Answer price_answer(std::string_view body);

// What `kvpay explain --json` writes for the claim, with the input named
// "<request>".
Answer explain_answer(std::string_view body);

// The answer to the JSON body of a request that reads one: price_answer,
// explain_answer or sweep_answer, as action says.
Answer body_answer(Action action, std::string_view body);

// Reads the claim of body into row, or gives the error answer in refused.
// A byte order mark before the claim is skipped, as at the start of a file.
// The changes are made to its values before they are checked, as explain
// --set makes them.
bool read_claim(std::string_view body, cli::ClaimRow& row, Answer& refused,
                const std::vector<cli::ClaimChange>& changes = {});

// The 400 for a body that is no JSON object (after a byte order mark), or
// none.
std::optional<Answer> json_object_refusal(std::string_view body);

// body without the UTF-8 byte order mark it starts with, if any.
std::string_view without_bom(std::string_view body);

// The column a row-error message names first ("column: reason"), or "".
std::string_view field_of(std::string_view problem);

}  // namespace kvpay::serve
