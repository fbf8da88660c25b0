// The summary of a run as a JSON document, for programs that keep or check
// runs: rows, priced, row errors, and per return code the count and the
// exact sum of total_payment.
#pragma once

#include <string>
#include <string_view>

#include "output/tally.h"

namespace kvpay::cli {

// {"rows":47,"priced":47,"row_errors":0,"return_codes":[{"code":"00",
// "count":28,"total_payment":"123456.78"},...],"seconds":0.004}, ended by
// LF; codes with no rows are left out, in the order of the library's table,
// then "other" for a code outside it. more: members of the document's own
// (without the comma before them) placed before "seconds".
std::string stats_json(const Tally& tally, double seconds, std::string_view more = {});

}  // namespace kvpay::cli
