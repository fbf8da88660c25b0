// The claims the benchmarks price.
#pragma once

#include <string_view>
#include <vector>

#include "claim_records.h"

namespace kvpay::bench {

// (a) A fixed mix of typical claims: stays of 1 to 8 days, two or three
// codes (some selecting a category, some not), group codes in and out of
// the group table, every blend, most with a ratio factor above 1.00, and no
// outlier payment (status "30" without 'Y', or an estimated cost below the
// threshold). Each returns "00".
std::vector<ClaimRecords> typical_claims();

// (b) A heavy claim: eight codes selecting eight categories (C6 with its
// second code), 60 days, a ratio factor above 1.00, an outlier payment and
// blend "1". Returns "02".
ClaimRecords heavy_claim();

// (c) A rejected claim: it passes the first five edits and fails the last
// (blend indicator "5"), so every edit runs. Returns "58".
ClaimRecords rejected_claim();

// The return code each set is built to give.
inline constexpr std::string_view kTypicalCode = "00";
inline constexpr std::string_view kHeavyCode = "02";
inline constexpr std::string_view kRejectedCode = "58";

}  // namespace kvpay::bench
