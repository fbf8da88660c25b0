// The claim values the SQL functions hand over, placed into records by the
// tool's rules: the one conversion behind kvpay_pg_price and
// kvpay_pg_explain_values.
#pragma once

#include <string>

#include "common/pricing.h"
#include "glue.h"

namespace kvpay_pg {

// Places values (kvpay_pg_input_count() of them) into records. Returns ""
// or the first problem in the order of the claim columns, "column: reason",
// as to_records reports it.
std::string place_claim(const kvpay_pg_value *values, kvpay::cli::ClaimRecords &records);

}  // namespace kvpay_pg
