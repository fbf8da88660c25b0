/*
 * Copies a line's three records into the caller's own storage, or reports the expected and actual
 * lengths when records_in_line refuses it.
 */
#include "input/records_input.h"

#include <cstring>

namespace kvpay::cli {

bool records_from_line(std::string_view line, ClaimRecords& records, std::string& problem) {
  ClaimView view;
  if (!records_in_line(line, view)) {
    // Built once, at the first bad line; each call appends its own length.
    static const std::string kWhatALineHolds =
        "a records line holds " + std::to_string(kClaimLineSize) + " bytes (" +
        std::to_string(KVPAY_CLAIM_RECORD_SIZE) + " claim, " +
        std::to_string(KVPAY_PROVIDER_RECORD_SIZE) + " provider, " +
        std::to_string(KVPAY_WAGE_INDEX_RECORD_SIZE) + " area index); this one ";
    problem = kWhatALineHolds;
    problem += std::to_string(line.size());
    return false;
  }
  // The view points into line, so copying lets records outlive it.
  std::memcpy(records.claim.data(), view.claim, records.claim.size());
  std::memcpy(records.provider.data(), view.provider, records.provider.size());
  std::memcpy(records.wage_index.data(), view.wage_index, records.wage_index.size());
  return true;
}

}  // namespace kvpay::cli
