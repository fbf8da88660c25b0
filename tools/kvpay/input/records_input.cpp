#include "input/records_input.h"

#include <cstring>

namespace kvpay::cli {

bool records_from_line(std::string_view line, ClaimRecords& records, std::string& problem) {
  if (line.size() != kClaimLineSize) {
    problem = "a records line holds " + std::to_string(kClaimLineSize) + " bytes (" +
              std::to_string(KVPAY_CLAIM_RECORD_SIZE) + " claim, " +
              std::to_string(KVPAY_PROVIDER_RECORD_SIZE) + " provider, " +
              std::to_string(KVPAY_WAGE_INDEX_RECORD_SIZE) + " area index); this one " +
              std::to_string(line.size());
    return false;
  }
  const char* p = line.data();
  std::memcpy(records.claim.data(), p, records.claim.size());
  p += records.claim.size();
  std::memcpy(records.provider.data(), p, records.provider.size());
  p += records.provider.size();
  std::memcpy(records.wage_index.data(), p, records.wage_index.size());
  return true;
}

}  // namespace kvpay::cli
