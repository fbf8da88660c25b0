// Claims as raw records: each line holds the bytes of ClaimRecord,
// ProviderRecord and WageIndexRecord, concatenated, exactly as a host passes
// them. The bytes are taken as they are; the routine's edits judge them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/pricing.h"

namespace kvpay::cli {

inline constexpr std::size_t kClaimLineSize =
    KVPAY_CLAIM_RECORD_SIZE + KVPAY_PROVIDER_RECORD_SIZE + KVPAY_WAGE_INDEX_RECORD_SIZE;

// Fills records from one line (without its line ending). Returns false, with
// problem set, for a line of the wrong length.
bool records_from_line(std::string_view line, ClaimRecords& records, std::string& problem);

}  // namespace kvpay::cli
