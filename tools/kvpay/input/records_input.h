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
// A line of results, as records output writes it: ResultRecord, PaymentRecord.
inline constexpr std::size_t kResultLineSize = KVPAY_RESULT_RECORD_SIZE + KVPAY_PAYMENT_RECORD_SIZE;

// Fills records from one line (without its line ending). Returns false, with
// problem set, for a line of the wrong length.
bool records_from_line(std::string_view line, ClaimRecords& records, std::string& problem);

// The records of one line where they lie in it, for a line of the right
// length; false, and view untouched, for any other.
inline bool records_in_line(std::string_view line, ClaimView& view) {
  if (line.size() != kClaimLineSize) return false;
  view.claim = line.data();
  view.provider = view.claim + KVPAY_CLAIM_RECORD_SIZE;
  view.wage_index = view.provider + KVPAY_PROVIDER_RECORD_SIZE;
  return true;
}

}  // namespace kvpay::cli
