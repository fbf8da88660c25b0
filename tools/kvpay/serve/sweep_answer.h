// One claim priced at every value of a column (POST /v1/sweep), by the
// same pieces as `kvpay explain --sweep`: {"claim": {...}, "column":
// "day_count", "from": 1, "to": 60, "step": 1} (step 1 when left out) or
// {"claim": {...}, "column": "day_count", "values": [1, 5, 9]}; bounds,
// steps and values as JSON numbers (taken exactly as written) or strings.
// The answer is what `kvpay explain --json --sweep` writes. A body that is
// no JSON object is a 400; a claim the tool would refuse, an unknown or
// missing key, and a sweep the tool would refuse are 422s naming the key
// (or the claim's column) at fault.
#pragma once

#include <string_view>

#include "serve/answer.h"

namespace kvpay::serve {

Answer sweep_answer(std::string_view body);

}  // namespace kvpay::serve
